#pragma once
// Named actions that level data binds to buttons ("GameManager.ResetLevel").

#include "engine/core/Field.h"
#include "engine/core/TypeRegistry.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {

/// A field holding an action bound by name; resolved (and checked) when the data is read.
struct ActionBinding {
    std::string name;
    std::function<void()> action;
    void Invoke() const {
        if (action) action();
    }
};

template <>
struct FieldTraits<ActionBinding> {
    /// An action name ("GameManager.ResetLevel") or null; an unknown name fails.
    static void Read(ActionBinding& f, const nlohmann::json& v, ReadContext& ctx);
    static void Copy(ActionBinding& d, const ActionBinding& s, const CopyContext&) { d = s; }
    static void Write(const ActionBinding& f, nlohmann::json& out) { detail::WriteString(f.name, out); }
};

}  // namespace engine
