/*
 * Builds a tree of template objects from JSON by recursive descent. ReadNode creates an object,
 * either empty or cloned from another template, and ApplyOverrides writes the given keys onto it,
 * then goes back to ReadNode for new children or through ApplyToDescendant for existing ones.
 * References between objects can't be bound while the tree is still growing, so they wait in
 * ctx.pendingRefs until ResolveRefs runs at the end. The context also carries the base object and
 * the JSON path used in errors. Code after a ctx.Fail relies on it throwing.
 */
#include "engine/assets/TemplateReader.h"

#include "engine/core/Scene.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace engine {
namespace {

// Shared by new nodes and path overrides. Each caller then rejects the one key that does not fit
// it: "path" in ReadNode, "template" in ApplyToDescendant.
bool IsKnownKey(const std::string& k) {
    static const char* keys[] = {"name", "tag", "active", "position", "rotation", "scale", "components", "children",
                                 "template", "path"};
    for (const char* key : keys)
        if (k == key) return true;
    return false;
}

// Matches the exact dynamic type, so a component of a derived class is not found under its base
// type. With several of the same type, the first one is returned.
Component* FindComponentOfType(SceneObject& object, const TypeRegistry::ComponentType& type) {
    for (auto& c : object.components())
        if (std::type_index(typeid(*c)) == type.type) return c.get();
    return nullptr;
}

// {"1": "Materials/Glass"}: replaces the materials of the slots named, keeping the others, so a
// model's renderer can be given one new material without restating the rest.
void ReadMaterialSlots(Renderer& renderer, const nlohmann::json& slots, ReadContext& ctx) {
    for (auto it = slots.begin(); it != slots.end(); ++it) {
        detail::PathScope scope(ctx, it.key());
        const std::string& key = it.key();
        // Checked before std::stoul, which would throw its own exception on "x" and accept "1x" or
        // "-1". At most five digits also rules out overflow. With three materials, "2" is accepted
        // and "3" fails, because slots are replaced here and never added.
        const bool digits = !key.empty() && key.size() < 6 &&
                            std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; });
        const std::size_t count = renderer.sharedMaterials.size();
        if (!digits || std::stoul(key) >= count) {
            ctx.Fail("expected a material slot number below " + std::to_string(count));
        }
        FieldTraits<std::shared_ptr<Material>>::Read(renderer.sharedMaterials[std::stoul(key)], it.value(), ctx);
    }
}

}  // namespace

std::unique_ptr<SceneObject> TemplateReader::Read(const nlohmann::json& json, ReadContext& ctx) {
    std::unique_ptr<SceneObject> root = ReadNodeWithBase(json, ctx);
    return root;
}

std::unique_ptr<SceneObject> TemplateReader::ReadNodeWithBase(const nlohmann::json& json, ReadContext& ctx) {
    // In-tree references of this file start at its root; nested templates resolved theirs already.
    auto savedRefs = std::move(ctx.pendingRefs);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly before this
    // file's references collect in it.
    ctx.pendingRefs.clear();
    SceneObject* savedBase = ctx.base;
    std::unique_ptr<SceneObject> root;
    // The root must exist before fields that reference it are read, so build it first.
    root = ReadNode(json, ctx, true);
    ctx.base = root.get();
    // Runs once the whole tree exists, since a reference may name an object that appears later in
    // the file. The caller's base and pending references are put back afterwards.
    ResolveRefs(ctx);
    ctx.base = savedBase;
    ctx.pendingRefs = std::move(savedRefs);
    return root;
}

std::unique_ptr<SceneObject> TemplateReader::ReadScene(const nlohmann::json& json, ReadContext& ctx) {
    if (!json.is_object()) ctx.Fail("expected a scene object {\"objects\": [...]}");
    // A template handed over as a scene would otherwise be reported key by key.
    if (!json.contains("objects")) ctx.Fail("not a scene (a scene is {\"objects\": [...]})");
    for (auto it = json.begin(); it != json.end(); ++it)
        if (it.key() != "objects" && it.key() != "name") {
            detail::PathScope scope(ctx, it.key());
            ctx.Fail("unknown key");
        }
    if (!json.contains("objects") || !json["objects"].is_array()) {
        detail::PathScope scope(ctx, "objects");
        ctx.Fail("expected an array of objects");
    }
    auto holder = Scene::CreateTemplate("");
    SceneObject* savedBase = ctx.base;
    // The unnamed holder is the base for the whole scene, which lets objects at the top level
    // refer to one another.
    ctx.base = holder.get();
    ctx.pendingRefs.clear();
    detail::PathScope scope(ctx, "objects");
    const auto& objects = json["objects"];
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Adds the index to the JSON path, so an error names the entry it came from.
        detail::PathScope item(ctx, std::to_string(i));
        Scene::AddTemplateChild(*holder, ReadNode(objects[i], ctx, false));
    }
    ResolveRefs(ctx);
    ctx.base = savedBase;
    return holder;
}

std::unique_ptr<SceneObject> TemplateReader::ReadNode(const nlohmann::json& json, ReadContext& ctx, bool isFileRoot) {
    if (!json.is_object()) ctx.Fail("expected an object");
    for (auto it = json.begin(); it != json.end(); ++it)
        if (!IsKnownKey(it.key())) {
            detail::PathScope scope(ctx, it.key());
            ctx.Fail("unknown key (expected name, tag, active, position, rotation, scale, components, children or template)");
        }
    // The key passed the check above because path overrides share the list, so it is refused here
    // with a message that says where it belongs.
    if (json.contains("path")) {
        detail::PathScope scope(ctx, "path");
        ctx.Fail("a path names an object to override, so it belongs in the children of the object that holds it");
    }
    std::unique_ptr<SceneObject> object;
    if (json.contains("template")) {
        detail::PathScope scope(ctx, "template");
        const auto& t = json["template"];
        if (!t.is_string()) ctx.Fail("expected a template path");
        if (!ctx.assets) ctx.Fail("no resource system to load templates");
        std::string error;
        // The overload that hands back the error is used so that Fail can report it together with
        // the JSON path of this node.
        SceneObject* base = ctx.assets->LoadTemplate(t.get<std::string>(), error);
        if (!base) ctx.Fail(error.empty() ? "no template at \"" + t.get<std::string>() + "\"" : error);
        // The loaded template is shared through the cache, so the overrides go onto a clone.
        // Writing to the original would change every later use of it.
        object = Scene::CloneAsTemplate(*base);
    } else {
        object = Scene::CreateTemplate("");
    }
    // Must come before ApplyOverrides, because references met while reading fields need the file's
    // root as their base.
    if (isFileRoot) ctx.base = object.get();
    ApplyOverrides(*object, json, ctx, json.contains("template"));
    return object;
}

// Writes just the keys present in the JSON and leaves everything else as it was, which is what
// lets a nested template keep its own values. `nested` says that the object already existed with
// components of its own. The caller checks for unknown keys, as this method does not.
void TemplateReader::ApplyOverrides(SceneObject& object, const nlohmann::json& json, ReadContext& ctx, bool nested) {
    CopyContext none;
    if (json.contains("name")) {
        detail::PathScope scope(ctx, "name");
        FieldTraits<std::string>::Read(object.name, json["name"], ctx);
    }
    if (json.contains("tag")) {
        detail::PathScope scope(ctx, "tag");
        FieldTraits<std::string>::Read(object.tag, json["tag"], ctx);
    }
    if (json.contains("active")) {
        detail::PathScope scope(ctx, "active");
        bool active = true;
        FieldTraits<bool>::Read(active, json["active"], ctx);
        object.SetActive(active);
    }
    Transform& t = object.transform();
    if (json.contains("position")) {
        detail::PathScope scope(ctx, "position");
        Vector3 p;
        FieldTraits<Vector3>::Read(p, json["position"], ctx);
        t.SetLocalPosition(p);
    }
    if (json.contains("rotation")) {
        detail::PathScope scope(ctx, "rotation");
        Quaternion q;
        FieldTraits<Quaternion>::Read(q, json["rotation"], ctx);
        t.SetLocalRotation(q);
    }
    if (json.contains("scale")) {
        detail::PathScope scope(ctx, "scale");
        Vector3 s;
        FieldTraits<Vector3>::Read(s, json["scale"], ctx);
        t.SetLocalScale(s);
    }
    if (json.contains("components")) {
        detail::PathScope scope(ctx, "components");
        const auto& comps = json["components"];
        if (!comps.is_array()) ctx.Fail("expected an array of components");
        for (std::size_t i = 0; i < comps.size(); ++i) {
            detail::PathScope item(ctx, std::to_string(i));
            const auto& cj = comps[i];
            if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
                ctx.Fail("expected a component object with a \"type\"");
            std::string typeName = cj["type"].get<std::string>();
            const TypeRegistry::ComponentType* type = TypeRegistry::Shared().Find(typeName);
            if (!type) ctx.Fail("unknown component type \"" + typeName + "\"");
            Component* target = nullptr;
            // The object already has its transform, so an entry of this type edits it whether or
            // not the object is nested.
            if (typeName == "Transform") {
                target = &object.transform();
            } else if (nested) {
                // A nested template's component of the same type takes the overrides.
                target = FindComponentOfType(object, *type);
            }
            // On a fresh object each entry adds a component, so two entries of one type give two
            // components. On a nested object the second entry finds the one the first entry found
            // or added, and both write to it.
            if (!target) target = &Scene::AddTemplateComponent(object, type->create());
            if (cj.contains("enabled")) {
                detail::PathScope e(ctx, "enabled");
                bool enabled = true;
                FieldTraits<bool>::Read(enabled, cj["enabled"], ctx);
                target->SetEnabled(enabled);
            }
            auto* renderer = dynamic_cast<Renderer*>(target);
            // The object form edits single slots and needs the renderer to hold its materials
            // already. Any other form, such as an array, goes to ReadFields as an ordinary field.
            if (renderer && cj.contains("sharedMaterials") && cj["sharedMaterials"].is_object()) {
                detail::PathScope m(ctx, "sharedMaterials");
                ReadMaterialSlots(*renderer, cj["sharedMaterials"], ctx);
                // The listed keys have been handled above, so ReadFields is told to pass over
                // them.
                ReadFields(*target, cj, ctx, {"type", "enabled", "sharedMaterials"});
            } else {
                ReadFields(*target, cj, ctx, {"type", "enabled"});
            }
        }
    }
    if (json.contains("children")) {
        detail::PathScope scope(ctx, "children");
        const auto& children = json["children"];
        if (!children.is_array()) ctx.Fail("expected an array of objects");
        // Entries apply in order, so a path entry can reach a child that an earlier entry added,
        // but not one added after it.
        for (std::size_t i = 0; i < children.size(); ++i) {
            detail::PathScope item(ctx, std::to_string(i));
            const auto& child = children[i];
            // An entry that is not an object also goes to ReadNode, which reports it.
            if (child.is_object() && child.contains("path")) {
                ApplyToDescendant(object, child, ctx);
            } else {
                Scene::AddTemplateChild(object, ReadNode(child, ctx, false));
            }
        }
    }
}

// Overrides an existing object below `object`. Since it ends in ApplyOverrides, the entry's own
// children may hold further path entries, and those start from the target: "Hips" inside an entry
// for "Armature" reaches "Armature/Hips".
void TemplateReader::ApplyToDescendant(SceneObject& object, const nlohmann::json& json, ReadContext& ctx) {
    for (auto it = json.begin(); it != json.end(); ++it)
        if (!IsKnownKey(it.key())) {
            detail::PathScope scope(ctx, it.key());
            ctx.Fail("unknown key (expected path, name, tag, active, position, rotation, scale, components or children)");
        }
    SceneObject* target = nullptr;
    {
        detail::PathScope scope(ctx, "path");
        const auto& path = json["path"];
        if (!path.is_string()) ctx.Fail("expected the path of an object below this one (\"Armature/Hips\")");
        const std::string p = path.get<std::string>();
        if (p.empty() || p == ".") ctx.Fail("expected the path of an object below this one (\"Armature/Hips\")");
        target = object.Find(p);
        // The target must lie strictly below, as the object's own values are set by its own entry.
        if (!target || target == &object) ctx.Fail("no object at \"" + p + "\" below \"" + object.name + "\"");
    }
    if (json.contains("template")) {
        detail::PathScope scope(ctx, "template");
        ctx.Fail("an object named by path is overridden in place; nest a template as a new child instead");
    }
    // The object came from this object's template (or an earlier entry), so its components of
    // a type already there take the overrides rather than gaining a second one.
    ApplyOverrides(*target, json, ctx, true);
}

// Binds each queued reference to the object found from its base. `assign` returns false when that
// object lacks what the field wants, such as a component type. Errors are built from the stored
// jsonPath instead of ctx.Fail, because the path scopes of the referring fields have closed by
// now.
void TemplateReader::ResolveRefs(ReadContext& ctx) {
    auto refs = std::move(ctx.pendingRefs);
    ctx.pendingRefs.clear();
    for (auto& r : refs) {
        SceneObject* target = r.base->Find(r.treePath);
        if (!target) throw LoadError(ctx.file + ": " + r.jsonPath + ": no object at \"" + r.treePath + "\" in this file");
        if (!r.assign(target))
            throw LoadError(ctx.file + ": " + r.jsonPath + ": \"" + r.treePath + "\" has no " + r.wanted);
    }
}

}  // namespace engine
