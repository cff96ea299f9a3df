#pragma once
// Names of enumeration values, for level data, logs and traces.

#include <optional>
#include <span>
#include <string>
#include <utility>

namespace engine {

/// Specialise with `static std::span<const std::pair<E, const char*>> Get()` to name an enum.
template <class E>
struct EnumNames {
    static std::span<const std::pair<E, const char*>> Get() { return {}; }
};

/// The value's name, or "" when unnamed.
template <class E>
std::string EnumName(E value) {
    for (auto& [v, n] : EnumNames<E>::Get())
        if (v == value) return n;
    return "";
}

template <class E>
std::optional<E> EnumFromName(const std::string& name) {
    for (auto& [v, n] : EnumNames<E>::Get())
        if (name == n) return v;
    return std::nullopt;
}

}  // namespace engine

/// Names the values of an enumeration: CONTORT_ENUM_NAMES(Color, {Color::Red, "Red"}, ...).
#define CONTORT_ENUM_NAMES(E, ...)                                            \
    template <>                                                               \
    struct engine::EnumNames<E> {                                             \
        static std::span<const std::pair<E, const char*>> Get() {             \
            static const std::pair<E, const char*> names[] = {__VA_ARGS__};   \
            return names;                                                     \
        }                                                                     \
    }
