#pragma once
// Turns template JSON into a tree of template objects (no hooks run).

#include "engine/core/Field.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>

namespace engine {

class SceneObject;

/// Reads templates: name, tag, active, position, rotation, scale, components, children, or a
/// nested {"template": path, ...overrides}. An entry of `children` with a "path" ("Armature/Hips",
/// names from this object down) overrides that existing object in place instead of adding one, so
/// overrides reach any object of a nested template or model. A renderer's "sharedMaterials" given
/// as {"slot": material} replaces only those slots. Errors throw LoadError naming file and JSON path.
class TemplateReader {
public:
    /// Builds the tree of `json`, resolving in-tree references against its root.
    static std::unique_ptr<SceneObject> Read(const nlohmann::json& json, ReadContext& ctx);
    /// Builds a holder whose children are the objects of a scene file ({"objects": [...]}).
    static std::unique_ptr<SceneObject> ReadScene(const nlohmann::json& json, ReadContext& ctx);

private:
    static std::unique_ptr<SceneObject> ReadNodeWithBase(const nlohmann::json& json, ReadContext& ctx);
    static std::unique_ptr<SceneObject> ReadNode(const nlohmann::json& json, ReadContext& ctx, bool isFileRoot);
    static void ApplyOverrides(SceneObject& object, const nlohmann::json& json, ReadContext& ctx, bool nested);
    static void ApplyToDescendant(SceneObject& object, const nlohmann::json& json, ReadContext& ctx);
    static void ResolveRefs(ReadContext& ctx);
};

}  // namespace engine
