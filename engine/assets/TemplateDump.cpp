/*
 * Walks a template tree depth-first and writes each object as a JSON object that nests its
 * children. References come out of the field writers as full scene paths, so the root's own path
 * is passed down the recursion and cut from each one that points inside the tree. Values at their
 * default, such as an empty tag or an active state of true, are left out.
 */
#include "engine/assets/TemplateDump.h"

#include "engine/core/Component.h"
#include "engine/core/Field.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

#include <nlohmann/json.hpp>

namespace engine {
namespace {

// A reference's written path ("Root/Arm/Hand", or "Root/Arm/Hand:Type" for a component) as an
// in-tree reference relative to the root; paths outside the tree stay as written.
nlohmann::json InTree(const nlohmann::json& written, const std::string& rootPath) {
    if (!written.is_string()) return written;
    std::string path = written.get<std::string>();
    if (path == "null") return nullptr;
    // The component type is dropped, leaving just the object: with root "Root",
    // "Root/Arm/Hand:Type" becomes {"ref": "Arm/Hand"}.
    if (const auto colon = path.find(':'); colon != std::string::npos) path.resize(colon);
    if (path == rootPath) return {{"ref", ""}};
    // The added slash keeps a sibling such as "Root2/Arm" from counting as part of "Root".
    if (path.rfind(rootPath + "/", 0) == 0) return {{"ref", path.substr(rootPath.size() + 1)}};
    return written;
}

nlohmann::json ObjectJson(const SceneObject& object, const std::string& rootPath) {
    nlohmann::json out = nlohmann::json::object();
    out["name"] = object.name;
    if (!object.tag.empty()) out["tag"] = object.tag;
    if (!object.activeSelf()) out["active"] = false;
    const Transform& t = object.transform();
    const Vector3 p = t.localPosition(), s = t.localScale();
    const Quaternion q = t.localRotation();
    out["position"] = {p.x, p.y, p.z};
    out["rotation"] = {q.x, q.y, q.z, q.w};
    out["scale"] = {s.x, s.y, s.z};
    nlohmann::json components = nlohmann::json::array();
    for (const auto& c : object.components()) {
        // The transform is already written as position, rotation and scale above.
        if (dynamic_cast<const Transform*>(c.get())) continue;
        nlohmann::json entry = {{"type", c->typeName()}};
        if (!c->enabled()) entry["enabled"] = false;
        FieldList fields;
        c->Reflect(fields);
        for (const auto& f : fields.entries) {
            nlohmann::json value;
            f.ops->Write(f.field, value);
            if (f.ops->IsReference()) {
                // A list of references is converted element by element, so one list can mix
                // in-tree and outside targets.
                if (value.is_array()) {
                    for (auto& v : value) v = InTree(v, rootPath);
                } else {
                    value = InTree(value, rootPath);
                }
            }
            entry[f.name] = std::move(value);
        }
        components.push_back(std::move(entry));
    }
    if (!components.empty()) out["components"] = std::move(components);
    nlohmann::json children = nlohmann::json::array();
    for (const auto& child : object.children()) children.push_back(ObjectJson(*child, rootPath));
    if (!children.empty()) out["children"] = std::move(children);
    return out;
}

}  // namespace

nlohmann::json TemplateDump::ToJson(const SceneObject& root) { return ObjectJson(root, root.Path()); }

}  // namespace engine
