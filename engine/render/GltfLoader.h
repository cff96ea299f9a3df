#pragma once
// Reads glTF 2.0 models (.gltf with its buffers and images, or .glb): the default scene's node
// tree, meshes, skins, materials with their base colour textures, and animations.

#include "engine/core/Asset.h"
#include "engine/core/Math.h"
#include "engine/render/Mesh.h"
#include "engine/render/Skeleton.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

class AnimationClip;
class Material;

/// One node of the model's default scene, in engine space.
struct GltfNode {
    std::string name;                             ///< The node's name, or "Node<index>" when it has none.
    int parent = -1;                              ///< Index of the parent node, -1 for a scene root.
    std::vector<int> children;                    ///< Child node indices, in file order.
    Vector3 localPosition{0.0f};                  ///< Offset from the parent (units).
    Quaternion localRotation = Math::Identity();  ///< Rotation relative to the parent.
    Vector3 localScale{1.0f};                     ///< Scale relative to the parent.
    int mesh = -1;                                ///< Index into GltfModel::meshes, or -1.
    int skin = -1;                                ///< Index into GltfModel::skins when the mesh is skinned, or -1.
};

/// The bones one skinned mesh follows.
struct GltfSkin {
    std::vector<int> bones;  ///< Node of each bone index, parents first (the order of the mesh's weights and bind poses).
};

/// What a model file holds that the engine uses.
struct GltfModel : Asset {
    /// One mesh per mesh of the file, in file order; each primitive becomes one sub-mesh.
    std::vector<std::shared_ptr<Mesh>> meshes;
    /// Per mesh, the index into `materials` of each sub-mesh (-1: the primitive names none).
    std::vector<std::vector<int>> meshMaterials;
    /// One "Lit" material per material of the file, named after it.
    std::vector<std::shared_ptr<Material>> materials;
    /// One clip per animation, named after it; bone paths start at the model's root object.
    std::vector<std::shared_ptr<AnimationClip>> clips;
    /// Nodes of the file (those outside the default scene are left with no parent and unused).
    std::vector<GltfNode> nodes;
    /// The default scene's root nodes.
    std::vector<int> roots;
    std::vector<GltfSkin> skins;  ///< Skins used by the scene's skinned meshes, in file order.
    /// Bones of the skin used by the first skinned mesh (bone-index order); empty without skins.
    Skeleton skeleton;
    /// One line per part of the file that the engine does not use, naming the file and the part.
    std::vector<std::string> warnings;

    /// Path of node `node` below the model's root object ("Armature/Hips"); "" for a node
    /// outside the default scene.
    std::string NodePath(int node) const;
};

/// Loads glTF 2.0 models into engine meshes, materials and clips.
///
/// The file's right-handed space is mirrored into the engine's left-handed one (x negated,
/// triangles turned round, tangent w negated, texture v flipped to count from the bottom,
/// rotations turned the other way about y and z), so a model facing +z in the file still faces
/// +z here. Mesh vertices stay in mesh space; node transforms live in `nodes`. Missing normals
/// are computed. Tangents are the file's own: nothing we draw is normal-mapped, so none are made
/// up (only a primitive beside others that bring theirs gets computed ones). Weights are normalised to add up to 1. Bones are ordered
/// so that parents come first; bone weights and bind poses use that order.
class GltfLoader {
public:
    /// Reads `path`; on failure returns false and sets `error` to a text naming the file and
    /// the part of it that is wrong. `model` is replaced only on success. Buffers and images the
    /// file names must lie inside `root` (default: the file's own folder).
    static bool Load(const std::string& path, GltfModel& model, std::string& error, const std::string& root = "");
    /// Same for a file's bytes held in memory; `path` names it and places its relative resources.
    static bool LoadFromMemory(const std::vector<unsigned char>& bytes, const std::string& path, GltfModel& model,
                               std::string& error, const std::string& root = "");
};

}  // namespace engine
