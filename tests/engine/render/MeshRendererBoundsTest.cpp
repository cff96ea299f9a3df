// A mesh renderer keeps its filter and its world box between frames; each thing they are made
// from must still show in the next read.

#include "engine/core/Scene.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/MeshRenderer.h"

#include <gtest/gtest.h>

#include <memory>

using namespace engine;

namespace {

void ExpectBox(const Bounds& b, Vector3 center, Vector3 extents) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(b.center[i], center[i], 1e-5f) << "centre " << i;
        EXPECT_NEAR(b.extents[i], extents[i], 1e-5f) << "extents " << i;
    }
}

std::shared_ptr<Mesh> UnitBox() {
    auto mesh = std::make_shared<Mesh>();
    std::vector<Vector3> v;
    for (int i = 0; i < 8; ++i) v.emplace_back(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f);
    mesh->SetVertices(std::move(v));
    mesh->RecalculateBounds();
    return mesh;
}

TEST(MeshRendererBounds, FollowTheParentTheMeshAndTheFilter) {
    Scene scene;
    SceneObject& parent = scene.CreateObject("Parent");
    SceneObject& o = scene.CreateObject("Drawn", &parent);
    auto& renderer = o.AddComponent<MeshRenderer>();
    EXPECT_EQ(renderer.drawnMesh(), nullptr);
    EXPECT_EQ(renderer.subMeshCount(), 0);

    // A filter added after the renderer was read.
    auto mesh = UnitBox();
    auto& filter = o.AddComponent<MeshFilter>();
    filter.sharedMesh = mesh;
    EXPECT_EQ(renderer.drawnMesh(), mesh);
    ExpectBox(renderer.bounds(), {0, 0, 0}, {0.5f, 0.5f, 0.5f});

    parent.transform().SetPosition({3, 0, 0});
    ExpectBox(renderer.bounds(), {3, 0, 0}, {0.5f, 0.5f, 0.5f});

    parent.transform().SetLocalScale({2, 2, 2});
    ExpectBox(renderer.bounds(), {3, 0, 0}, {1, 1, 1});

    // The mesh edited in place, then another mesh given to the filter.
    std::vector<Vector3> moved = mesh->vertices();
    for (Vector3& p : moved) p.y += 1.0f;
    mesh->SetVertices(std::move(moved));
    mesh->RecalculateBounds();
    ExpectBox(renderer.bounds(), {3, 2, 0}, {1, 1, 1});
    filter.sharedMesh = UnitBox();
    ExpectBox(renderer.bounds(), {3, 0, 0}, {1, 1, 1});

    // The filter destroyed: nothing is drawn any more.
    scene.Destroy(filter);
    scene.ApplyDestroys();
    EXPECT_EQ(renderer.drawnMesh(), nullptr);
    ExpectBox(renderer.bounds(), {3, 0, 0}, {0, 0, 0});
}

}  // namespace
