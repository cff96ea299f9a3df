/*
 * Keeps the tables that turn names into component factories, actions and per-frame steps.
 * Registration fills them through insert-or-replace calls, and the lookups answer an unknown name
 * with null or an empty function instead of failing. Lookup by C++ type goes through the
 * registered name, so both ways end at the same entry.
 */
#include "engine/core/TypeRegistry.h"

#include "engine/core/Component.h"

#include <cxxabi.h>

#include <cstdlib>

namespace engine {

TypeRegistry& TypeRegistry::Shared() {
    static TypeRegistry shared;
    return shared;
}

void TypeRegistry::AddComponent(ComponentType type) {
    // Has to come first, because the next line moves `type` away. A type added as "A" and then as
    // "B" is found under both names, but NameOf gives "B".
    nameByType_.insert_or_assign(type.type, type.name);
    byName_.insert_or_assign(type.name, std::move(type));
}

void TypeRegistry::Action(const std::string& name, std::function<void()> action) {
    actions_.insert_or_assign(name, std::move(action));
}

void TypeRegistry::FrameSystem(FramePhase phase, const std::string& name, FrameStep step) {
    auto& steps = steps_[static_cast<int>(phase)];
    for (NamedStep& s : steps)
        if (s.name == name) {
            // Replacing in place keeps the order: with steps A and B, adding A again still runs A
            // before B.
            s.step = std::move(step);
            return;
        }
    steps.push_back({name, std::move(step)});
}

const TypeRegistry::ComponentType* TypeRegistry::Find(const std::string& name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : &it->second;
}

const TypeRegistry::ComponentType* TypeRegistry::Find(std::type_index type) const {
    auto it = nameByType_.find(type);
    return it == nameByType_.end() ? nullptr : Find(it->second);
}

std::string TypeRegistry::NameOf(std::type_index type) const {
    if (const ComponentType* t = Find(type)) return t->name;
    int status = 0;
    // The demangler allocates the text with malloc, so it is released with free, which also
    // accepts the null left by a failure.
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string out = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    return out;
}

std::vector<std::string> TypeRegistry::Names() const {
    std::vector<std::string> out;
    for (auto& [name, t] : byName_) out.push_back(name);
    return out;
}

std::function<void()> TypeRegistry::FindAction(const std::string& name) const {
    auto it = actions_.find(name);
    // Returns a copy, so an action already handed out doesn't change when its name is registered
    // again. Test the result before calling it, since an empty function throws.
    return it == actions_.end() ? std::function<void()>() : it->second;
}

std::vector<std::string> TypeRegistry::ActionNames() const {
    std::vector<std::string> out;
    for (auto& [name, a] : actions_) out.push_back(name);
    return out;
}

std::vector<std::string> TypeRegistry::FrameSystemNames(FramePhase phase) const {
    std::vector<std::string> out;
    for (const NamedStep& s : steps_[static_cast<int>(phase)]) out.push_back(s.name);
    return out;
}

void TypeRegistry::RunFrameSystems(FramePhase phase, Scene& scene) const {
    // Walks the live list, so a step must not add a new step to the phase being run: the vector
    // could move under the loop.
    for (const NamedStep& s : steps_[static_cast<int>(phase)]) s.step(scene);
}

}  // namespace engine
