/*
 * Builds a skinned mesh's bone objects and deforms its vertices on the CPU into world space.
 * BuildBones turns a skeleton into child objects whose transforms fill `bones`; BoneMatrices pairs
 * these by index with the mesh's bind poses, and BakeWorld blends the results by vertex weight.
 * Where a bone is absent, the object's own matrix stands in, so that part moves rigidly with the
 * object.
 */
#include "engine/render/SkinnedMeshRenderer.h"

#include "engine/core/Field.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/render/Mesh.h"
#include "engine/render/Skeleton.h"

namespace engine {

std::vector<Matrix4x4> SkinnedMeshRenderer::BoneMatrices() const {
    std::vector<Matrix4x4> out;
    if (!sharedMesh) return out;
    const auto& poses = sharedMesh->bindposes();
    const Matrix4x4 self = transform().localToWorldMatrix();
    // The bind poses set the count, not `bones`, and each entry starts as the rigid fallback.
    out.resize(poses.size(), self);
    for (std::size_t i = 0; i < poses.size(); ++i) {
        if (i < bones.size() && bones[i]) out[i] = bones[i]->localToWorldMatrix() * poses[i];
    }
    return out;
}

bool SkinnedMeshRenderer::BakeWorld(std::vector<Vector3>& positions, std::vector<Vector3>& normals) const {
    // Cleared before the checks so that a false return leaves no stale data from an earlier bake.
    positions.clear();
    normals.clear();
    if (!sharedMesh) return false;
    const auto& weights = sharedMesh->boneWeights();
    const auto& verts = sharedMesh->vertices();
    if (weights.empty() || sharedMesh->bindposes().empty() || weights.size() != verts.size()) return false;
    const std::vector<Matrix4x4> skin = BoneMatrices();
    const Matrix4x4 self = transform().localToWorldMatrix();
    const auto& srcNormals = sharedMesh->normals();
    const bool hasNormals = srcNormals.size() == verts.size();
    positions.resize(verts.size());
    normals.resize(verts.size());
    for (std::size_t v = 0; v < verts.size(); ++v) {
        Matrix4x4 m(0.0f);
        float total = 0.0f;
        for (int k = 0; k < 4; ++k) {
            const float w = weights[v].weights[k];
            if (w <= 0.0f) continue;
            const int b = weights[v].bones[k];
            // The sum is not divided by `total`, so a vertex's weights must already add up to one.
            // Weights 0.75 and 0.25 on matrices that shift x by 0 and 4 move the vertex by 1.
            m += (b >= 0 && static_cast<std::size_t>(b) < skin.size() ? skin[b] : self) * w;
            total += w;
        }
        // Without a positive weight the matrix would stay zero and collapse the vertex to the
        // world origin.
        if (total <= 0.0f) m = self;
        positions[v] = Vector3(m * Vector4(verts[v], 1.0f));
        const Vector3 n = hasNormals ? srcNormals[v] : Vector3(0.0f, 1.0f, 0.0f);
        // The 3x3 part leaves out translation, which must not affect a direction.
        normals[v] = Math::Normalize(glm::mat3(m) * n);
    }
    return true;
}

void SkinnedMeshRenderer::BuildBones(const Skeleton& skeleton) {
    bones.clear();
    rootBone.reset();
    SceneObject& owner = sceneObject();
    Scene* scene = owner.scene();
    std::vector<SceneObject*> made;
    made.reserve(skeleton.bones.size());
    for (const SkeletonBone& bone : skeleton.bones) {
        // `made` holds just the bones created so far, so a parent index that points at a later
        // bone also falls back to the owner. This is why parents must come first.
        SceneObject* parent = bone.parent >= 0 && static_cast<std::size_t>(bone.parent) < made.size()
                                  ? made[static_cast<std::size_t>(bone.parent)]
                                  : &owner;
        SceneObject* obj = scene ? &scene->CreateObject(bone.name, parent)
                                 : &Scene::AddTemplateChild(*parent, Scene::CreateTemplate(bone.name));
        Transform& t = obj->transform();
        t.SetLocalPosition(bone.localPosition);
        t.SetLocalRotation(bone.localRotation);
        t.SetLocalScale(bone.localScale);
        made.push_back(obj);
        bones.emplace_back(&t);
        // Tests the skeleton's own index, so a bone put under the owner by the fallback does not
        // become the root.
        if (!rootBone && bone.parent < 0) rootBone = Ref<Transform>(&t);
    }
}

Bounds SkinnedMeshRenderer::bounds() const {
    const Transform& root = rootBone ? *rootBone : transform();
    Bounds b = TransformBounds(sharedMesh ? sharedMesh->bounds() : Bounds(), root.localToWorldMatrix());
    for (const auto& bone : bones)
        if (bone) b.Encapsulate(bone->position());
    // Limbs reach past their bones; a little slack keeps them from being culled too early.
    b.extents += b.extents * 0.1f + Vector3(0.05f);
    return b;
}

int SkinnedMeshRenderer::subMeshCount() const { return sharedMesh ? sharedMesh->subMeshCount() : 0; }

void SkinnedMeshRenderer::Reflect(FieldVisitor& v) {
    Renderer::Reflect(v);
    v("sharedMesh", sharedMesh);
    v("bones", bones);
    v("rootBone", rootBone);
}

}  // namespace engine
