#pragma once
// Draws a mesh deformed by a list of bone transforms.

#include "engine/core/Ref.h"
#include "engine/render/Renderer.h"

#include <memory>
#include <vector>

namespace engine {

class Mesh;
class Transform;
struct Skeleton;

/// Skinned mesh: each vertex follows up to four bones by its weights. Bone i pairs with the
/// mesh's bind pose i; a missing bone leaves its vertices where the bind pose put them.
class SkinnedMeshRenderer : public Renderer {
public:
    std::shared_ptr<Mesh> sharedMesh;  ///< Mesh in bind pose, with bone weights and bind poses.
    std::vector<Ref<Transform>> bones;  ///< Bone transforms in bone-index order (also the attach points).
    Ref<Transform> rootBone;             ///< Top of the bone hierarchy; bounds follow it.

    /// Skinning matrix of each bone index: bone world matrix × bind pose.
    std::vector<Matrix4x4> BoneMatrices() const;
    /// World-space positions and normals of the deformed mesh; false (outputs cleared) when the
    /// mesh has no weights or bind poses, in which case it is drawn rigidly with the transform.
    bool BakeWorld(std::vector<Vector3>& positions, std::vector<Vector3>& normals) const;

    /// Creates one child object per skeleton bone (under this object, parents first), sets their
    /// bind-time local poses and makes them `bones`, the first root becoming `rootBone`.
    /// Works on template objects and on live ones.
    void BuildBones(const Skeleton& skeleton);

    Bounds bounds() const override;
    RendererKind kind() const override { return RendererKind::SkinnedMesh; }
    int subMeshCount() const override;

    void Reflect(FieldVisitor& visitor) override;
};

}  // namespace engine
