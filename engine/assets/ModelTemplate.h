#pragma once
// A model file's default scene as a template: the object tree designers nest and override.

#include <memory>
#include <string>

namespace engine {

class SceneObject;
struct GltfModel;

/// Turns a loaded model into a template tree (no hooks run).
class ModelTemplate {
public:
    /// A root object called `name` holding one object per node of the default scene, with the
    /// node's transform; a node with a mesh gets a MeshFilter and MeshRenderer, or a
    /// SkinnedMeshRenderer whose bones are the skin's node objects (in their bind pose) and whose
    /// root bone is the first of them. Material slot i is the material of primitive i; a primitive
    /// without one gets the model's white default material.
    static std::unique_ptr<SceneObject> Build(const GltfModel& model, const std::string& name);
};

}  // namespace engine
