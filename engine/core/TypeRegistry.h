#pragma once
// Every component type registers its name once; loading and Instantiate create components by it.

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

namespace engine {

class Component;

/// Component types by name and by C++ type.
class TypeRegistry {
public:
    struct ComponentType {
        std::string name;
        std::type_index type;
        std::function<std::unique_ptr<Component>()> create;
    };

    template <class T>
    static bool RegisterComponent(const char* name) {
        Add(ComponentType{name, typeid(T), [] { return std::unique_ptr<Component>(new T()); }});
        return true;
    }
    static void Add(ComponentType type);
    static const ComponentType* Find(const std::string& name);
    static const ComponentType* Find(std::type_index type);
    /// Registered name, or the compiler's name when the type is not registered.
    static std::string NameOf(std::type_index type);
    static std::vector<std::string> Names();
};

}  // namespace engine

#define CONTORT_CONCAT_INNER(a, b) a##b
#define CONTORT_CONCAT(a, b) CONTORT_CONCAT_INNER(a, b)
/// Registers a component type under its written name (with namespace, e.g. Pool::PoolManager).
#define CONTORT_COMPONENT(T) \
    [[maybe_unused]] static const bool CONTORT_CONCAT(contortRegistered_, __LINE__) = ::engine::TypeRegistry::RegisterComponent<T>(#T)
/// Registers a component type under an explicit name.
#define CONTORT_COMPONENT_NAMED(T, NAME) \
    [[maybe_unused]] static const bool CONTORT_CONCAT(contortRegistered_, __LINE__) = ::engine::TypeRegistry::RegisterComponent<T>(NAME)
