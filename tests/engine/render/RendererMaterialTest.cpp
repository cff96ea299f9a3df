/*
 * Pins down copy-on-access for render assets: a renderer's material() or materials() and a
 * filter's mesh() put a private copy in the slot on first use and then keep returning it, while
 * other users of the shared asset stay unaffected. The fixture gives two renderers the same
 * material, so a test can change one and look for effects on the other or on the asset. Further
 * tests cover property blocks, which are copied in and out by value, and world bounds computed
 * from the transform.
 */
#include "engine/core/Scene.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SpriteRenderer.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

class RendererMaterials : public ::testing::Test {
protected:
    Scene scene;
    std::shared_ptr<Material> shared = std::make_shared<Material>("Lit");
    // Both are borrowed from components created in the scene; nothing here deletes them.
    MeshRenderer* a = nullptr;
    MeshRenderer* b = nullptr;

    void SetUp() override {
        shared->name = "Paint";
        shared->SetColor(Color(1, 0, 0, 1));
        a = &scene.CreateObject("A").AddComponent<MeshRenderer>();
        b = &scene.CreateObject("B").AddComponent<MeshRenderer>();
        a->sharedMaterials = {shared};
        b->sharedMaterials = {shared};
    }
};

TEST_F(RendererMaterials, WritingThroughMaterialChangesThisRendererOnly) {
    auto own = a->material();
    ASSERT_NE(own, shared);
    own->SetColor(Color(0, 1, 0, 1));
    own->renderQueue = 2100;

    EXPECT_EQ(a->sharedMaterial(), own);           // the instance is what A now draws
    EXPECT_EQ(a->material(), own);                  // made once, then reused
    EXPECT_EQ(b->sharedMaterial(), shared);         // B still draws the asset
    EXPECT_EQ(shared->color(), Color(1, 0, 0, 1));  // the asset itself is untouched
    EXPECT_EQ(shared->renderQueue, Material::kOpaqueQueue);
    EXPECT_EQ(own->shader(), "Lit");
}

TEST_F(RendererMaterials, MaterialsCopiesEverySlotOnce) {
    auto second = std::make_shared<Material>("Unlit");
    a->sharedMaterials = {shared, second};
    const auto list = a->materials();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_NE(list[0], shared);
    EXPECT_NE(list[1], second);
    EXPECT_EQ(a->materials(), list);
    EXPECT_EQ(a->material(), list[0]);
}

TEST_F(RendererMaterials, GivenMaterialsCountAsOwn) {
    auto mine = std::make_shared<Material>("Canvas");
    a->SetMaterial(mine);
    EXPECT_EQ(a->material(), mine);  // no further copy: writes reach the caller's material
    // Being given through SetMaterials is enough to count as own, so even the shared asset comes
    // back uncopied.
    a->SetMaterials({shared});
    EXPECT_EQ(a->materials()[0], shared);
}

TEST_F(RendererMaterials, InstantiatedCloneMakesItsOwnCopy) {
    auto own = a->material();
    SceneObject& clone = scene.Instantiate(a->sceneObject());
    auto* c = clone.GetComponent<MeshRenderer>();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->sharedMaterial(), own);  // the clone starts from what A drew
    // The clone holds A's material but not A's claim to it, so this call copies again. Without
    // that copy the blue below would be written into A's material as well.
    auto cloneOwn = c->material();
    EXPECT_NE(cloneOwn, own);
    cloneOwn->SetColor(Color(0, 0, 1, 1));
    EXPECT_EQ(own->color(), Color(1, 0, 0, 1));
}

TEST_F(RendererMaterials, PropertyBlockOverridesWithoutTouchingMaterials) {
    EXPECT_FALSE(a->HasPropertyBlock());
    MaterialPropertyBlock block;
    a->GetPropertyBlock(block);
    EXPECT_TRUE(block.isEmpty());
    block.SetFloat("_Outline", 1.0f);
    block.SetColor("_OutlineColor", Color(1, 1, 0, 1));
    a->SetPropertyBlock(block);
    block.SetFloat("_Outline", 0.0f);  // the renderer keeps its own copy

    MaterialPropertyBlock read;
    // A leftover value shows that GetPropertyBlock replaces the whole content of the block instead
    // of merging into it.
    read.SetFloat("_Stale", 3.0f);
    a->GetPropertyBlock(read);
    EXPECT_FLOAT_EQ(read.GetFloat("_Outline"), 1.0f);
    EXPECT_EQ(read.GetColor("_OutlineColor"), Color(1, 1, 0, 1));
    EXPECT_FALSE(read.HasFloat("_Stale"));
    EXPECT_FALSE(shared->HasFloat("_Outline"));
    EXPECT_FALSE(b->HasPropertyBlock());
}

TEST(MeshFilter, MeshGivesAnOwnCopyOfTheSharedMesh) {
    Scene scene;
    auto& filter = scene.CreateObject("F").AddComponent<MeshFilter>();
    auto asset = MeshPrimitives::Cube();
    filter.sharedMesh = asset;
    auto own = filter.mesh();
    EXPECT_NE(own, asset);
    EXPECT_EQ(filter.sharedMesh, own);
    EXPECT_EQ(filter.mesh(), own);
    EXPECT_EQ(own->vertexCount(), asset->vertexCount());
    // Emptying the copy shows that the vertex data itself was duplicated, not just the object
    // around it.
    own->Clear();
    EXPECT_GT(asset->vertexCount(), 0);

    auto fresh = std::make_shared<Mesh>();
    filter.SetMesh(fresh);
    EXPECT_EQ(filter.mesh(), fresh);
}

TEST(MeshRenderer, BoundsFollowTheTransform) {
    Scene scene;
    SceneObject& o = scene.CreateObject("Box");
    o.AddComponent<MeshFilter>().sharedMesh = MeshPrimitives::Cube();
    auto& r = o.AddComponent<MeshRenderer>();
    o.transform().SetPosition(Vector3(5, 0, 0));
    o.transform().SetLocalScale(Vector3(2, 1, 1));
    // The cube reaches 0.5 from its centre, so scaling makes its half size (1, 0.5, 0.5). The
    // quarter turn about y then lays the long side along z, giving 0.5 in x and 1 in z.
    o.transform().SetEulerAngles(Vector3(0, 90, 0));
    const Bounds b = r.bounds();
    EXPECT_NEAR(b.center.x, 5.0f, 1e-5f);
    EXPECT_NEAR(b.extents.x, 0.5f, 1e-5f);
    EXPECT_NEAR(b.extents.z, 1.0f, 1e-5f);
}

}  // namespace
