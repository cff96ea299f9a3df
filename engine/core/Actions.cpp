/*
 * Null clears both name and function. A string is looked up in the shared registry, and its name
 * is kept because writing the field prints it.
 */
#include "engine/core/Actions.h"

#include <nlohmann/json.hpp>

namespace engine {

void FieldTraits<ActionBinding>::Read(ActionBinding& f, const nlohmann::json& v, ReadContext& ctx) {
    if (v.is_null()) {
        f = {};
        return;
    }
    if (!v.is_string()) ctx.Fail("expected an action name such as \"GameManager.ResetLevel\"");
    f.name = v.get<std::string>();
    f.action = TypeRegistry::Shared().FindAction(f.name);
    if (!f.action) ctx.Fail("unknown action \"" + f.name + "\"");
}

}  // namespace engine
