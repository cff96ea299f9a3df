// A label standing in the world: its text baked into the sprite, turned to face the camera.

#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Font.h"
#include "engine/ui/WorldText.h"

#include <gtest/gtest.h>

#include <memory>

namespace engine {

TEST(WorldText, BakesItsTextOnAPlateIntoTheSprite) {
    ASSERT_TRUE(Font::Default().valid()) << Font::Default().error();
    Scene scene;
    SceneObject& o = scene.CreateObject("Label");
    auto& renderer = o.AddComponent<SpriteRenderer>();
    auto& label = o.AddComponent<WorldText>();
    label.text = "x10";
    label.color = Color(1, 1, 1, 1);
    label.background = Color(0, 0, 0.5f, 0.5f);
    label.Rebuild();
    ASSERT_NE(renderer.sprite, nullptr);
    // Held, since baking a changed text below replaces (and frees) the texture.
    const std::shared_ptr<Texture2D> baked = renderer.sprite->texture;
    const Texture2D& image = *baked;
    EXPECT_EQ(renderer.sprite->texture, label.texture());
    EXPECT_GT(image.width(), image.height());
    EXPECT_NEAR(renderer.sprite->size().x, image.width() / label.pixelsPerUnit, 1e-4f);
    int ink = 0;
    for (const Color& c : image.GetPixels()) ink += c.r > 0.9f && c.a > 0.9f;
    EXPECT_GT(ink, 100) << "no text baked";
    // The padding is plate only (to the byte the texture keeps).
    EXPECT_LT(glm::length(image.GetPixel(0, 0) - label.background), 0.01f);
    label.text = "x1000";
    label.LateUpdate();
    EXPECT_GT(label.texture()->width(), image.width()) << "a changed text is baked again";
}

TEST(WorldText, TurnsItsFaceToTheMainCamera) {
    Scene scene;
    SceneObject& cam = scene.CreateObject("Camera");
    cam.tag = "MainCamera";
    cam.AddComponent<Camera>();
    cam.transform().SetPosition(Vector3(0.0f, 3.0f, 0.0f));
    SceneObject& o = scene.CreateObject("Label");
    o.AddComponent<SpriteRenderer>();
    auto& label = o.AddComponent<WorldText>();
    label.text = "WIN";
    o.transform().SetPosition(Vector3(5.0f, 0.0f, 0.0f));
    label.LateUpdate();
    // The sprite shows its −z face: +z points away from the camera, level with the ground.
    EXPECT_TRUE(Math::Equal(o.transform().forward(), Vector3(1.0f, 0.0f, 0.0f))) << o.transform().forward().x;
}

}  // namespace engine
