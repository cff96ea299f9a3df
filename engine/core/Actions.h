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
    static void Read(ActionBinding& f, const nlohmann::json& v, ReadContext& ctx) {
        if (v.is_null()) {
            f = {};
            return;
        }
        if (!v.is_string()) ctx.Fail("expected an action name such as \"GameManager.ResetLevel\"");
        f.name = v.get<std::string>();
        f.action = TypeRegistry::Shared().FindAction(f.name);
        if (!f.action) ctx.Fail("unknown action \"" + f.name + "\"");
    }
    static void Copy(ActionBinding& d, const ActionBinding& s, const CopyContext&) { d = s; }
    static nlohmann::json Write(const ActionBinding& f) { return f.name; }
};

}  // namespace engine
