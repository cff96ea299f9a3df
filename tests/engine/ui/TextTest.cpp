#include "UITestScene.h"

#include "engine/render/Texture2D.h"
#include "engine/ui/Font.h"
#include "engine/ui/Text.h"

#include <algorithm>
#include <set>

using namespace engine;
using uitest::UIScene;

namespace {

class TextTest : public UIScene {
protected:
    Text& AddText(const std::string& s, Vector2 min, Vector2 size, TextAnchor alignment = TextAnchor::UpperLeft) {
        SceneObject& o = Element("Label", nullptr, min, size);
        Text& t = o.AddComponent<Text>();
        t.text = s;
        t.fontSize = 40;
        t.alignment = alignment;
        t.color = Color(1, 0, 0, 1);
        return t;
    }
    std::vector<UIDrawCommand> Draw() { return UISystem::BuildDrawList(scene, 720, 1280).commands; }
};

TEST_F(TextTest, EveryVisibleCharacterIsAGlyphQuadFromTheAtlas) {
    ASSERT_TRUE(Font::Default().valid()) << Font::Default().error();
    AddText("Hi there!", {100, 100}, {500, 100});
    auto quads = Draw();
    ASSERT_EQ(quads.size(), 8u) << "the space draws nothing";
    std::set<Texture2D*> atlases;
    float lastX = -1.0f;
    for (auto& q : quads) {
        EXPECT_TRUE(q.alphaOnlyTexture);
        EXPECT_EQ(q.color, Color(1, 0, 0, 1));
        ASSERT_NE(q.texture, nullptr);
        atlases.insert(q.texture.get());
        EXPECT_GT(q.max.x, q.min.x);
        EXPECT_GT(q.uvRect.z, q.uvRect.x);
        EXPECT_GT(q.uvRect.w, q.uvRect.y) << "v grows upwards as in every texture";
        EXPECT_GE(q.min.x, 100.0f);
        EXPECT_LE(q.max.y, 200.0f);
        EXPECT_GT(q.min.x, lastX) << "left to right";
        lastX = q.min.x;
    }
    ASSERT_EQ(atlases.size(), 1u);
    // The atlas is coverage only: red carries it, and it has some ink.
    const Texture2D& atlas = **atlases.begin();
    int inked = 0;
    for (std::size_t i = 0; i < atlas.pixels().size(); i += 4) {
        EXPECT_EQ(atlas.pixels()[i], atlas.pixels()[i + 3]);
        inked += atlas.pixels()[i] > 128;
    }
    EXPECT_GT(inked, 50);

    // Baked once per size: the same atlas next frame, another for another size.
    auto again = Draw();
    EXPECT_EQ(again[0].texture.get(), *atlases.begin());
    EXPECT_NE(Font::Default().AtlasFor(20)->texture, Font::Default().AtlasFor(40)->texture);
}

TEST_F(TextTest, AlignmentWrappingAndLines) {
    auto extent = [](const std::vector<UIDrawCommand>& q) {
        UIRect r{q[0].min.x, q[0].min.y, 0, 0};
        Vector2 mx = q[0].max;
        for (auto& c : q) {
            r.x = std::min(r.x, c.min.x);
            r.y = std::min(r.y, c.min.y);
            mx = glm::max(mx, c.max);
        }
        r.width = mx.x - r.x;
        r.height = mx.y - r.y;
        return r;
    };
    Text& t = AddText("Play", {100, 100}, {500, 300}, TextAnchor::MiddleCenter);
    UIRect centred = extent(Draw());
    EXPECT_NEAR(centred.center().x, 350.0f, 3.0f);
    EXPECT_NEAR(centred.center().y, 250.0f, 12.0f);

    t.alignment = TextAnchor::LowerRight;
    UIRect right = extent(Draw());
    EXPECT_NEAR(right.max().x, 600.0f, 4.0f);
    EXPECT_LT(right.y, 120.0f);

    // Two lines: the second one sits lower; a narrow rectangle wraps at the space.
    auto lines = [&] {
        std::set<float> tops;  // every H of a line has the same top
        for (auto& q : Draw()) tops.insert(q.max.y);
        return tops.size();
    };
    t.alignment = TextAnchor::UpperLeft;
    t.text = "HH\nHH";
    EXPECT_EQ(lines(), 2u);
    t.text = "HH HH";
    EXPECT_EQ(lines(), 1u);
    t.GetComponent<RectTransform>()->sizeDelta.x = 100;
    EXPECT_EQ(lines(), 2u);

    // Scaling the screen scales the glyphs.
    t.text = "W";
    float h1 = extent(Draw()).height;
    float h2 = extent(UISystem::BuildDrawList(scene, 360, 640).commands).height;
    EXPECT_NEAR(h2, h1 * 0.5f, 2.0f);
}

TEST_F(TextTest, AMissingFontIsAnErrorNotACrash) {
    Font missing("/nonexistent/font.ttf");
    EXPECT_FALSE(missing.valid());
    EXPECT_EQ(missing.error(), "/nonexistent/font.ttf: font file cannot be read");
    EXPECT_EQ(missing.AtlasFor(20), nullptr);
}

}  // namespace

namespace {

// A HUD whose page is hidden when the scene loads: the page's labels must not bake their font
// size on the frame the page first shows, nor a nested canvas's labels at the outer scale.
TEST(TextFontBaking, EveryLabelSizeOfACanvasIsBakedWhenTheCanvasLoads) {
    ASSERT_TRUE(Font::Default().valid()) << Font::Default().error();
    Screen::width = 360;  // half the reference width: the canvas scale is 0.5
    Screen::height = 640;
    Scene scene;
    auto hud = Scene::CreateTemplate("HUD");
    Scene::AddTemplateComponent(*hud, std::make_unique<Canvas>());
    SceneObject& page = Scene::AddTemplateChild(*hud, Scene::CreateTemplate("Page"));
    page.SetActive(false);
    auto& label = static_cast<Text&>(Scene::AddTemplateComponent(page, std::make_unique<Text>()));
    label.text = "Level completed";
    label.fontSize = 2 * 97;  // drawn 97 px high
    SceneObject& inner = Scene::AddTemplateChild(page, Scene::CreateTemplate("Inner"));
    auto& innerCanvas = static_cast<Canvas&>(Scene::AddTemplateComponent(inner, std::make_unique<Canvas>()));
    innerCanvas.scaleMode = CanvasScaleMode::ConstantPixelSize;
    auto& innerLabel = static_cast<Text&>(Scene::AddTemplateComponent(inner, std::make_unique<Text>()));
    innerLabel.text = "x";
    innerLabel.fontSize = 83;  // drawn 83 px high
    ASSERT_FALSE(Font::Default().HasAtlas(97));
    ASSERT_FALSE(Font::Default().HasAtlas(83));

    scene.Instantiate(*hud);
    EXPECT_TRUE(Font::Default().HasAtlas(97));
    EXPECT_TRUE(Font::Default().HasAtlas(83));
    EXPECT_FALSE(Font::Default().HasAtlas(42)) << "inner label baked at the outer canvas's scale";
    Screen::width = 720;
    Screen::height = 1280;
}

}  // namespace
