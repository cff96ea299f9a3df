#include "engine/core/TypeRegistry.h"

#include "engine/core/Component.h"

#include <cxxabi.h>

#include <cstdlib>
#include <map>
#include <unordered_map>

namespace engine {
namespace {
struct Registry {
    std::map<std::string, TypeRegistry::ComponentType> byName;
    std::unordered_map<std::type_index, std::string> nameByType;
};
Registry& R() {
    static Registry r;
    return r;
}
}  // namespace

void TypeRegistry::Add(ComponentType type) {
    auto& r = R();
    r.nameByType.insert_or_assign(type.type, type.name);
    r.byName.insert_or_assign(type.name, std::move(type));
}

const TypeRegistry::ComponentType* TypeRegistry::Find(const std::string& name) {
    auto& r = R();
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : &it->second;
}

const TypeRegistry::ComponentType* TypeRegistry::Find(std::type_index type) {
    auto& r = R();
    auto it = r.nameByType.find(type);
    return it == r.nameByType.end() ? nullptr : Find(it->second);
}

std::string TypeRegistry::NameOf(std::type_index type) {
    if (const ComponentType* t = Find(type)) return t->name;
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string out = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    return out;
}

std::vector<std::string> TypeRegistry::Names() {
    std::vector<std::string> out;
    for (auto& [name, t] : R().byName) out.push_back(name);
    return out;
}

}  // namespace engine
