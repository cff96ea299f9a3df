/*
 * Checks the list of draw commands that UISystem builds from a scene: which graphics get in, in
 * what order, and what each command carries. The list runs from back to front, so its order
 * decides what covers what. The first two tests reduce it to the left edges of the quads, giving
 * every element a telling x, and rebuild it after each change to the scene. The last one inspects
 * whole commands, including the difference between a shared material and an image's own copy.
 */
#include "UITestScene.h"

#include "engine/render/Material.h"
#include "engine/render/Texture2D.h"

using namespace engine;
using uitest::UIScene;

namespace {

using UIDrawListTest = UIScene;

TEST_F(UIDrawListTest, HierarchyOrderWithOnlyActiveObjectsAndEnabledGraphics) {
    // With no parent given the image goes straight under the HUD canvas; otherwise x counts from
    // the parent's left edge.
    auto image = [&](const std::string& name, SceneObject* parent, float x) -> Image& {
        Image& i = Element(name, parent, {x, 0}, {10, 10}).AddComponent<Image>();
        return i;
    };
    // Each image sits at its own x so the draw list tells them apart.
    image("Background", nullptr, 0);
    Image& panel = image("Panel", nullptr, 10);
    image("PanelChild", &panel.sceneObject(), 10);  // at 20 on screen
    Image& page = image("Page", nullptr, 40);
    image("PageChild", &page.sceneObject(), 0);
    image("Top", nullptr, 60);
    // Has a rectangle and an image but no canvas above it, so it must not appear in any of the
    // lists below.
    SceneObject& outside = scene.CreateObject("NotOnACanvas");
    outside.AddComponent<RectTransform>();
    outside.AddComponent<Image>();

    auto xs = [&] {
        std::vector<float> out;
        for (auto& c : UISystem::BuildDrawList(scene, 720, 1280).commands) out.push_back(c.min.x);
        return out;
    };
    // PanelChild is at 10 + 10 = 20. PageChild has an offset of 0 and shares x = 40 with Page,
    // hence the two equal entries.
    EXPECT_EQ(xs(), (std::vector<float>{0, 10, 20, 40, 40, 60})) << "parents first, children over them";

    page.sceneObject().SetActive(false);
    EXPECT_EQ(xs(), (std::vector<float>{0, 10, 20, 60})) << "an inactive object hides its subtree";
    // Page is switched back on first, so that the next list shows the effect of the disabled image
    // alone.
    page.sceneObject().SetActive(true);
    panel.SetEnabled(false);
    // Panel's own 10 is gone, but its child is still placed by Panel's rectangle and stays at 20.
    EXPECT_EQ(xs(), (std::vector<float>{0, 20, 40, 40, 60})) << "a disabled image hides itself only";
    hud->SetActive(false);
    EXPECT_TRUE(xs().empty());

    // The HUD is still inactive, so this also shows that an empty list reports the screen size it
    // was built for.
    UIDrawList list = UISystem::BuildDrawList(scene, 360, 640);
    EXPECT_EQ(list.screenWidth, 360);
    EXPECT_EQ(list.screenHeight, 640);
}

TEST_F(UIDrawListTest, CanvasesDrawBySortingOrderAndLeaveWithTheirObjects) {
    Element("HudImage", nullptr, {1, 0}, {10, 10}).AddComponent<Image>();
    SceneObject& popup = scene.CreateObject("Popup");
    Canvas& popupCanvas = popup.AddComponent<Canvas>();
    Element("PopupImage", &popup, {2, 0}, {10, 10}).AddComponent<Image>();
    auto xs = [&] {
        std::vector<float> out;
        for (auto& c : UISystem::BuildDrawList(scene, 720, 1280).commands) out.push_back(c.min.x);
        return out;
    };
    // Neither sorting order has been set yet; the HUD canvas, created first, is drawn first.
    EXPECT_EQ(xs(), (std::vector<float>{1, 2}));
    hud->GetComponent<Canvas>()->sortingOrder = 5;
    // A higher order is drawn later and so on top: the HUD now follows the popup.
    EXPECT_EQ(xs(), (std::vector<float>{2, 1}));
    popupCanvas.SetEnabled(false);
    EXPECT_EQ(xs(), (std::vector<float>{1}));
    // Enabled again so that only its destruction can explain why the popup is missing from the
    // last list.
    popupCanvas.SetEnabled(true);
    scene.Destroy(popup);
    // Carries out the pending Destroy. The references popup and popupCanvas must not be used after
    // this.
    scene.ApplyDestroys();
    EXPECT_EQ(xs(), (std::vector<float>{1}));
}

TEST_F(UIDrawListTest, ImagesCarryTheirSpriteColourAndMaterial) {
    auto texture = std::make_shared<Texture2D>(4, 4);
    auto stars = std::make_shared<Material>("Stars");
    Image& first = Element("Stars", nullptr, {100, 200}, {300, 100}).AddComponent<Image>();
    first.sprite = texture;
    first.uvRect = {0, 0, 0.5f, 1};
    first.color = Color(1, 1, 0, 0.5f);
    first.sharedMaterial = stars;
    Image& second = Element("OtherStars", nullptr, {0, 0}, {10, 10}).AddComponent<Image>();
    // Both images start with the same material object, so a write that leaked into it would show
    // in the second image too.
    second.sharedMaterial = stars;

    // Writing through material() changes this image only.
    first.material()->SetFloat("_Percentage", 0.6f);
    EXPECT_EQ(first.material(), first.material()) << "the copy is made once";

    auto cmds = UISystem::BuildDrawList(scene, 720, 1280).commands;
    // An ASSERT, because the checks below index into the list.
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_EQ(cmds[0].min, Vector2(100, 200));
    // The far corner is position plus size: 100 + 300 and 200 + 100.
    EXPECT_EQ(cmds[0].max, Vector2(400, 300));
    EXPECT_EQ(cmds[0].texture, texture);
    EXPECT_EQ(cmds[0].uvRect, Vector4(0, 0, 0.5f, 1));
    EXPECT_EQ(cmds[0].color, Color(1, 1, 0, 0.5f));
    EXPECT_FALSE(cmds[0].alphaOnlyTexture);
    ASSERT_NE(cmds[0].material, nullptr);
    // The first image now draws with its own copy, which keeps the shader and holds the new value;
    // the second still points at the shared material, which never received it.
    EXPECT_NE(cmds[0].material, stars);
    EXPECT_EQ(cmds[0].material->shader(), "Stars");
    EXPECT_FLOAT_EQ(cmds[0].material->GetFloat("_Percentage"), 0.6f);
    EXPECT_EQ(cmds[1].material, stars);
    EXPECT_FALSE(stars->HasFloat("_Percentage"));
    EXPECT_EQ(cmds[1].texture, nullptr) << "no sprite: plain colour";
}

}  // namespace
