#include "engine/core/Scene.h"
#include "engine/render/Mesh.h"
#include "engine/render/Skeleton.h"
#include "engine/render/SkinnedMeshRenderer.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

using namespace engine;

namespace {

// Two vertices, each on its own bone; a third shared half and half.
std::shared_ptr<Mesh> TwoBoneMesh() {
    auto m = std::make_shared<Mesh>();
    m->SetVertices(std::vector<Vector3>{{0, 0, 0}, {0, 2, 0}, {0, 1, 0}});
    m->SetNormals(std::vector<Vector3>{{1, 0, 0}, {1, 0, 0}, {1, 0, 0}});
    m->SetTriangles(std::vector<int>{0, 1, 2});
    BoneWeight lower, upper, both;
    lower.weights = {1, 0, 0, 0};
    upper.bones = {1, 0, 0, 0};
    upper.weights = {1, 0, 0, 0};
    both.bones = {0, 1, 0, 0};
    both.weights = {0.5f, 0.5f, 0, 0};
    m->SetBoneWeights(std::vector<BoneWeight>{lower, upper, both});
    // Bone 0 at the origin, bone 1 at y = 1 in mesh space.
    m->SetBindposes({Matrix4x4(1.0f), glm::inverse(glm::translate(Matrix4x4(1.0f), Vector3(0, 1, 0)))});
    m->RecalculateBounds();
    return m;
}

TEST(SkinnedMeshRenderer, VerticesFollowTheirBones) {
    Scene scene;
    SceneObject& body = scene.CreateObject("Body");
    auto& skin = body.AddComponent<SkinnedMeshRenderer>();
    skin.sharedMesh = TwoBoneMesh();
    Skeleton skeleton;
    skeleton.bones = {SkeletonBone{"Hips", -1, Vector3(0), Math::Identity(), Vector3(1)},
                      SkeletonBone{"Spine", 0, Vector3(0, 1, 0), Math::Identity(), Vector3(1)}};
    skin.BuildBones(skeleton);
    ASSERT_EQ(skin.bones.size(), 2u);
    EXPECT_EQ(skin.rootBone->sceneObject().name, "Hips");
    EXPECT_EQ(skin.bones[1]->parent(), skin.bones[0].get());
    body.transform().SetPosition(Vector3(10, 0, 0));

    std::vector<Vector3> pos, nrm;
    ASSERT_TRUE(skin.BakeWorld(pos, nrm));
    EXPECT_TRUE(Math::Equal(pos[1], Vector3(10, 2, 0)));  // bind pose: the mesh as authored, moved with the body

    // Turn the upper bone 90° about z: its vertex swings from above it to its side.
    skin.bones[1]->SetLocalRotation(Math::Euler(0, 0, 90));
    ASSERT_TRUE(skin.BakeWorld(pos, nrm));
    EXPECT_TRUE(Math::Equal(pos[0], Vector3(10, 0, 0)));
    EXPECT_NEAR(pos[1].x, 9.0f, 1e-5f);
    EXPECT_NEAR(pos[1].y, 1.0f, 1e-5f);
    EXPECT_NEAR(nrm[1].y, 1.0f, 1e-5f);
    EXPECT_TRUE(Math::Equal(pos[2], Vector3(10, 1, 0)));  // the bone's own position, whichever bone moves it
}

TEST(SkinnedMeshRenderer, WithoutWeightsThereIsNothingToBake) {
    Scene scene;
    auto& skin = scene.CreateObject("Body").AddComponent<SkinnedMeshRenderer>();
    std::vector<Vector3> pos{{1, 1, 1}}, nrm;
    EXPECT_FALSE(skin.BakeWorld(pos, nrm));
    EXPECT_TRUE(pos.empty());
    skin.sharedMesh = std::make_shared<Mesh>();
    EXPECT_FALSE(skin.BakeWorld(pos, nrm));
}

}  // namespace
