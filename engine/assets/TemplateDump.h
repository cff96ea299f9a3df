#pragma once
// Prints a template tree back as template JSON, for designers to see what a file instantiates.

#include <nlohmann/json_fwd.hpp>

namespace engine {

class SceneObject;

/// Writes objects, transforms and components with every field, as the template reader reads them.
class TemplateDump {
public:
    /// `root` and everything below it: name, tag, active, position, rotation (quaternion
    /// [x, y, z, w]), scale, components and children; references inside the tree become
    /// {"ref": "path/below/root"}, assets their resource paths.
    static nlohmann::json ToJson(const SceneObject& root);
};

}  // namespace engine
