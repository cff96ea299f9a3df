#include "engine/core/Field.h"

#include "engine/core/SceneObject.h"

namespace engine {

std::string ReadContext::JsonPath() const {
    std::string out;
    for (auto& p : path) out += "/" + p;
    return out.empty() ? "/" : out;
}

void ReadContext::Fail(const std::string& expected) const {
    throw LoadError(file + ": " + JsonPath() + ": " + expected);
}

namespace detail {

void ReadObjectRef(const nlohmann::json& v, ReadContext& ctx, const std::string& wanted,
                   std::function<bool(SceneObject*)> assign) {
    if (v.is_null()) {
        assign(nullptr);
        return;
    }
    if (v.is_object() && v.size() == 1 && v.contains("ref") && v["ref"].is_string()) {
        if (!ctx.base) ctx.Fail("an in-tree reference is not allowed here");
        ctx.pendingRefs.push_back({v["ref"].get<std::string>(), ctx.JsonPath(), ctx.base, std::move(assign), wanted});
        return;
    }
    if (v.is_string()) {
        if (!ctx.assets) ctx.Fail("no resource system to load template \"" + v.get<std::string>() + "\"");
        std::string error;
        SceneObject* tmpl = ctx.assets->LoadTemplate(v.get<std::string>(), error);
        if (!tmpl) ctx.Fail(error.empty() ? "no template at \"" + v.get<std::string>() + "\"" : error);
        if (!assign(tmpl)) ctx.Fail("template \"" + v.get<std::string>() + "\" has no " + wanted);
        return;
    }
    ctx.Fail("expected {\"ref\": \"path/in/tree\"}, a template path or null");
}

std::string RefPathText(const Object* target) {
    if (!target) return "null";
    if (auto* o = dynamic_cast<const SceneObject*>(target)) return o->Path();
    if (auto* c = dynamic_cast<const Component*>(target)) return c->sceneObject().Path() + ":" + c->typeName();
    return "?";
}

}  // namespace detail
}  // namespace engine
