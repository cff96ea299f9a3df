#pragma once
// Reads meshes, skin weights and skeletons from glTF 2.0 files (.gltf with its buffers, or .glb).

#include "engine/render/Mesh.h"
#include "engine/render/Skeleton.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

/// What a model file holds that the engine draws.
struct GltfModel {
    /// One mesh per mesh of the file, in file order; each primitive becomes one sub-mesh.
    std::vector<std::shared_ptr<Mesh>> meshes;
    /// Bones of the skin used by the first skinned mesh (bone-index order); empty without skins.
    Skeleton skeleton;
};

/// Loads glTF 2.0 models into engine meshes.
///
/// The file's right-handed space is mirrored into the engine's left-handed one (x negated,
/// triangles turned round, tangent w negated, texture v flipped to count from the bottom), so a
/// model facing +z in the file still faces +z here. Mesh vertices stay in mesh space (node
/// transforms other than bones are not applied). Missing normals are computed, missing tangents
/// too. Weights are normalised to add up to 1. Bones are ordered so that parents come first;
/// bone weights and bind poses use that order.
class GltfLoader {
public:
    /// Reads `path`; on failure returns false and sets `error` to a text naming the file and
    /// the part of it that is wrong. `model` is replaced only on success.
    static bool Load(const std::string& path, GltfModel& model, std::string& error);
};

}  // namespace engine
