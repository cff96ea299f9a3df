#pragma once
// What exists: component types by name, the actions level data binds to, and the steps subsystems
// add to every frame. Each module names its own in one Register…Types(TypeRegistry&); start-up
// calls those functions in one list.

#include "engine/core/FrameSystems.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace engine {

class Component;
class Scene;

/// Component types by name and by C++ type, named actions and per-frame subsystem steps.
class TypeRegistry {
public:
    struct ComponentType {
        std::string name;
        std::type_index type;
        std::function<std::unique_ptr<engine::Component>()> create;
    };
    using FrameStep = std::function<void(Scene&)>;

    /// The registry that loading, Instantiate, action bindings and the frame loop read.
    static TypeRegistry& Shared();

    /// Adds component type T under `name`, written with its namespace ("Pool::PoolManager");
    /// adding a name again replaces it.
    template <class T>
    void Component(const std::string& name) {
        AddComponent(ComponentType{name, typeid(T), [] { return std::unique_ptr<engine::Component>(new T()); }});
    }
    void AddComponent(ComponentType type);
    /// Adds an action that level data binds to by name ("GameManager.ResetLevel"); a name added
    /// again replaces its action.
    void Action(const std::string& name, std::function<void()> action);
    /// Adds a step that runs every frame at `phase`, after the steps added before it; a name
    /// added again replaces its step where it stands.
    void FrameSystem(FramePhase phase, const std::string& name, FrameStep step);

    const ComponentType* Find(const std::string& name) const;
    const ComponentType* Find(std::type_index type) const;
    /// Registered name, or the compiler's name when the type is not registered.
    std::string NameOf(std::type_index type) const;
    /// Every component type's name, sorted.
    std::vector<std::string> Names() const;
    /// The action, or an empty function when no action has that name.
    std::function<void()> FindAction(const std::string& name) const;
    /// Every action's name, sorted.
    std::vector<std::string> ActionNames() const;
    /// The names of the steps of `phase`, in the order they run.
    std::vector<std::string> FrameSystemNames(FramePhase phase) const;
    /// Runs the steps of `phase` on `scene`, in the order they were added.
    void RunFrameSystems(FramePhase phase, Scene& scene) const;

private:
    struct NamedStep {
        std::string name;
        FrameStep step;
    };
    std::map<std::string, ComponentType> byName_;
    std::unordered_map<std::type_index, std::string> nameByType_;
    std::map<std::string, std::function<void()>> actions_;
    std::array<std::vector<NamedStep>, kFramePhaseCount> steps_;
};

}  // namespace engine
