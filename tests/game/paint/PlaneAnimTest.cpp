/*
 * Covers how a PlaneAnim takes over, replaces and gives up a texture that a child object displays.
 * The fixture puts the MeshRenderer on the child "Picture" and the PlaneAnim on its parent
 * "Plane", then links both objects into the component by hand. The texture tests compare two ends
 * that must stay in step: the texture held in mainTex and the main texture of the child's
 * material.
 */
#include "game/game/GameWorld.h"

#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture2D.h"
#include "paint/PlaneAnim.h"

namespace {

class PlaneAnimTest : public GameWorld {
protected:
    void SetUp() override {
        GameWorld::SetUp();
        engine::SceneObject& plane = scene->CreateObject("Plane");
        engine::SceneObject& child = scene->CreateObject("Picture", &plane);
        renderer = &child.AddComponent<engine::MeshRenderer>();
        renderer->sharedMaterials = {std::make_shared<engine::Material>("Unlit")};
        anim = &plane.AddComponent<PlaneAnim>();
        anim->planeAnimObject = engine::Ref<engine::SceneObject>(&plane);
        anim->childPlaneAnimObject = engine::Ref<engine::SceneObject>(&child);
    }
    engine::MeshRenderer* renderer = nullptr;
    PlaneAnim* anim = nullptr;
};

TEST_F(PlaneAnimTest, SetTextureDestroysTheHeldTextureFirst) {
    auto first = std::make_shared<engine::Texture2D>(2, 2);
    anim->SetTexture(first);
    EXPECT_EQ(anim->mainTex, first);
    EXPECT_EQ(renderer->material()->mainTexture(), first);
    EXPECT_FALSE(first->isDestroyed());

    auto second = std::make_shared<engine::Texture2D>(2, 2);
    anim->SetTexture(second);
    // The local shared_ptr still keeps the object alive, so the flag can be read. Destruction here
    // is an explicit act on the texture, not the loss of its last reference.
    EXPECT_TRUE(first->isDestroyed());
    EXPECT_FALSE(second->isDestroyed());
    EXPECT_EQ(renderer->material()->mainTexture(), second);

    // Handing over the held texture again destroys it: each call must bring a new one.
    anim->SetTexture(second);
    EXPECT_TRUE(second->isDestroyed());
    EXPECT_EQ(anim->mainTex, second);
}

TEST_F(PlaneAnimTest, ReleaseTextureWithAndWithoutOne) {
    auto shown = std::make_shared<engine::Texture2D>(2, 2);
    // Set on the material directly, past SetTexture, so mainTex stays empty and the component does
    // not count this texture as its own.
    renderer->material()->SetMainTexture(shown);
    anim->ReleaseTexture();  // nothing held: only the child's main texture is cleared
    EXPECT_FALSE(shown->isDestroyed());
    EXPECT_FALSE(renderer->material()->mainTexture());
    EXPECT_FALSE(anim->mainTex);

    auto owned = std::make_shared<engine::Texture2D>(2, 2);
    anim->SetTexture(owned);
    anim->ReleaseTexture();
    EXPECT_TRUE(owned->isDestroyed());
    EXPECT_FALSE(anim->mainTex);
    EXPECT_FALSE(renderer->material()->mainTexture());
}

TEST_F(PlaneAnimTest, SetActivePlaneShowsAndHides) {
    anim->SetActivePlane(false);
    EXPECT_FALSE(anim->planeAnimObject->activeSelf());
    anim->SetActivePlane(true);
    EXPECT_TRUE(anim->planeAnimObject->activeSelf());
}

}  // namespace
