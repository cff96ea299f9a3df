/*
 * Builds small scenes in code, draws them through the real renderer in a window, saves the frame
 * as a PNG and checks the colours read back from it. World points are turned into pixels with the
 * scene's own camera, so most checks follow the projection instead of fixed positions. Each
 * drawing test goes through the same order: build, Render, Swap, SaveScreenshot, LoadPNG, sample.
 * Tests that need one window at the normal setting share a fixture; the quality comparison opens
 * its own two, and the last test needs no display at all.
 */
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/DebugOverlay.h"
#include "engine/render/GLRenderBackend.h"
#include "engine/render/GLShaderProgram.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Screen.h"
#include "engine/render/Texture2D.h"
#include "engine/render/Window.h"
#include "engine/render/UIDrawList.h"

#include "support/ShaderWindow.h"

#include <unistd.h>
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace engine;

namespace {

// googletest makes a new fixture for each test, so each one opens its own window. A skip or a
// failed ASSERT in SetUp keeps the test body from running, so bodies can take an open window for
// granted.
class WindowTest : public ::testing::Test {
protected:
    Window window;
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: the window tests need an X server (Xvfb)";
        std::string error;
        ASSERT_TRUE(window.Open(ShaderWindow(), error)) << error;
    }
};

// Each shape gets a material of its own, so setting one colour leaves the others alone. The
// renderer is returned so that callers can chain on to transform() and place the shape in the same
// statement.
MeshRenderer& AddShape(Scene& scene, const char* name, std::shared_ptr<Mesh> mesh, Color color) {
    SceneObject& o = scene.CreateObject(name);
    o.AddComponent<MeshFilter>().sharedMesh = std::move(mesh);
    auto& r = o.AddComponent<MeshRenderer>();
    auto m = std::make_shared<Material>("Lit");
    m->SetColor(color);
    r.sharedMaterials = {m};
    return r;
}

// The limits are loose because lighting darkens the colour: a 0.9 red may fall to half and still
// pass, while the grey floor fails on green and blue.
bool IsRed(Color c) { return c.r > 0.45f && c.g < 0.3f && c.b < 0.3f; }
// Grey means channels within 0.1 of each other, neither near black nor near white. For example
// (0.60, 0.62, 0.66) passes with a spread of 0.06, and the cube's (0.9, 0.1, 0.1) fails with 0.8.
bool IsGrey(Color c) {
    const float hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
    return hi - lo < 0.1f && lo > 0.12f && hi < 0.97f;
}

TEST_F(WindowTest, LitRedCubeOnAGreyFloor) {
    // The screen limits and the badge's position further down are plain pixel numbers that hold
    // only for this size.
    ASSERT_EQ(Screen::width, 720);
    ASSERT_EQ(Screen::height, 1280);
    Scene scene;
    SceneObject& camObject = scene.CreateObject("Main Camera");
    camObject.tag = "MainCamera";
    auto& camera = camObject.AddComponent<Camera>();
    camObject.transform().SetPosition(Vector3(0, 4, -7));
    camObject.transform().LookAt(Vector3(0, 0.5f, 0));

    scene.CreateObject("Sun").AddComponent<Light>().transform().SetEulerAngles(Vector3(50, -30, 0));
    AddShape(scene, "Floor", MeshPrimitives::Plane(), Color(0.5f, 0.5f, 0.5f, 1)).transform().SetLocalScale(Vector3(3, 1, 3));
    AddShape(scene, "Cube", MeshPrimitives::Cube(), Color(0.9f, 0.1f, 0.1f, 1)).transform().SetPosition(Vector3(0, 0.5f, 0));

    UIDrawList ui;
    ui.screenWidth = Screen::width;
    ui.screenHeight = Screen::height;
    UIDrawCommand badge;
    // Screen y grows upwards here, as do the rows GetPixel takes, so this is the bottom-left
    // corner and (70, 50) is its centre.
    badge.min = Vector2(20, 20);
    badge.max = Vector2(120, 80);
    badge.color = Color(0, 1, 0, 1);
    ui.commands.push_back(badge);

    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_TRUE(window.PollEvents());
        RenderSystem::Render(scene, &ui);
        window.Swap();
    }
    // The process id in the name keeps test processes running at the same time from overwriting
    // each other's pictures.
    const std::string path = ::testing::TempDir() + std::to_string(::getpid()) + "-contort_lit_cube.png";
    std::string error;
    ASSERT_TRUE(window.SaveScreenshot(path, error)) << error;
    std::cout << "screenshot: " << path << "\n";

    Texture2D shot;
    ASSERT_TRUE(shot.LoadPNG(path, error)) << error;
    ASSERT_EQ(shot.width(), 720);
    ASSERT_EQ(shot.height(), 1280);

    // The cube's screen rectangle, from its corners.
    Vector2 lo(1e9f), hi(-1e9f);
    for (int i = 0; i < 8; ++i) {
        // The three low bits of i pick the sides: i = 5 gives (0.5, 0, 0.5). y runs 0..1 and not
        // -0.5..0.5 because the cube was raised by half its height to stand on the floor.
        const Vector3 corner((i & 1) ? 0.5f : -0.5f, (i & 2) ? 1.0f : 0.0f, (i & 4) ? 0.5f : -0.5f);
        const Vector3 s = camera.WorldToScreenPoint(corner);
        lo = glm::min(lo, Vector2(s));
        hi = glm::max(hi, Vector2(s));
    }
    // Guards the samples below: if the projection collapsed, they would fall on much the same
    // pixel and prove little.
    ASSERT_GT(hi.x - lo.x, 50.0f);

    // Inside: the middle of the rectangle is all cube.
    int red = 0, samples = 0;
    // Nine steps from 0.30 to 0.70 each way, 81 samples. The bound is 0.71 so that rounding in the
    // repeated additions cannot drop the last step. Only the middle is used, since the corners of
    // the rectangle can show floor around the cube's outline.
    for (float u = 0.3f; u <= 0.71f; u += 0.05f) {
        for (float v = 0.3f; v <= 0.71f; v += 0.05f) {
            const Color c = shot.GetPixel(static_cast<int>(lo.x + (hi.x - lo.x) * u), static_cast<int>(lo.y + (hi.y - lo.y) * v));
            ++samples;
            if (IsRed(c)) ++red;
        }
    }
    EXPECT_EQ(red, samples) << "cube rectangle " << lo.x << "," << lo.y << " .. " << hi.x << "," << hi.y;

    // Outside: floor points well away from the cube (its shadow included) are grey.
    int grey = 0, floorSamples = 0;
    for (float x = -6.0f; x <= 6.0f; x += 1.5f) {
        for (float z = -3.0f; z <= 8.0f; z += 1.0f) {
            const Vector3 s = camera.WorldToScreenPoint(Vector3(x, 0, z));
            // The 40 pixel margin keeps samples off the cube's edges.
            const bool nearCube = s.x > lo.x - 40 && s.x < hi.x + 40 && s.y > lo.y - 40 && s.y < hi.y + 40;
            // Points off the screen or at its border are passed over. The lower limit of 130 also
            // stays clear of the badge, whose top is at 80.
            if (nearCube || s.x < 5 || s.y < 130 || s.x > 715 || s.y > 1275) continue;
            ++floorSamples;
            const Color c = shot.GetPixel(static_cast<int>(s.x), static_cast<int>(s.y));
            if (IsGrey(c)) ++grey;
            else ADD_FAILURE() << "floor at (" << x << ", " << z << ") is " << c.r << " " << c.g << " " << c.b;
        }
    }
    // Without a minimum, a camera that saw no floor would give 0 == 0 below and pass.
    EXPECT_GT(floorSamples, 20);
    EXPECT_EQ(grey, floorSamples);

    // The UI is drawn over the cameras.
    const Color badgeColor = shot.GetPixel(70, 50);
    EXPECT_GT(badgeColor.g, 0.9f);
    EXPECT_LT(badgeColor.r, 0.1f);
}

// A 32 × 32 sprite texture: an opaque 16 × 16 square in the middle of a transparent border.
std::shared_ptr<Texture2D> SquareTexture() {
    auto t = std::make_shared<Texture2D>(32, 32);
    for (int y = 8; y < 24; ++y)
        for (int x = 8; x < 24; ++x) t->SetPixel(x, y, Color(1.0f));
    // Point filtering keeps the step from opaque to transparent sharp; blending between texels
    // would smear the square's colour into the border, where the outline is checked.
    t->filterMode = FilterMode::Point;
    return t;
}

// Used both for the canvas materials and for the quad that shows a render texture; the caller's
// material decides what is drawn.
MeshRenderer& AddCanvas(Scene& scene, Vector3 pos, std::shared_ptr<Material> m) {
    SceneObject& o = scene.CreateObject("Canvas");
    o.AddComponent<MeshFilter>().sharedMesh = MeshPrimitives::Quad();
    o.transform().SetPosition(pos);
    o.transform().SetLocalScale(Vector3(2.0f));
    auto& r = o.AddComponent<MeshRenderer>();
    r.sharedMaterials = {std::move(m)};
    return r;
}

TEST_F(WindowTest, MaterialParametersReachTheShaders) {
    Scene scene;
    SceneObject& camObject = scene.CreateObject("Camera");
    auto& camera = camObject.AddComponent<Camera>();
    // Without perspective, the objects spread over the view keep the same scale wherever they
    // stand, so small offsets such as 0.56 mean the same for each.
    camera.orthographic = true;
    camera.orthographicSize = 5.0f;
    camera.backgroundColor = Color(0, 0, 0, 1);
    camObject.transform().SetPosition(Vector3(0, 0, -10));

    // Sprites: the same square with and without an outline from the renderer's override block.
    auto sprite = std::make_shared<Sprite>(SquareTexture(), 16.0f);
    for (float x : {-1.4f, 1.4f}) {
        SceneObject& o = scene.CreateObject(x < 0 ? "Plain" : "Outlined");
        o.transform().SetPosition(Vector3(x, 3.5f, 0));
        auto& sr = o.AddComponent<SpriteRenderer>();
        sr.sprite = sprite;
        sr.color = Color(1.0f, 0.5f, 0.0f, 1.0f);
        if (x > 0) {
            // Both sprites share one Sprite and colour, so the outline can come only from this
            // block. It is a local value: read from the renderer, changed, then set back to take
            // effect.
            MaterialPropertyBlock block;
            sr.GetPropertyBlock(block);
            block.SetFloat("_Outline", 1.0f);
            block.SetColor("_OutlineColor", Color(0, 0, 1, 1));
            sr.SetPropertyBlock(block);
        }
    }

    // Canvases: plain paper, and paper with its mask tinted.
    auto paper = std::make_shared<Material>("Canvas");
    paper->SetColor(Color(1, 1, 0, 1));
    AddCanvas(scene, Vector3(-1.4f, 1.0f, 0), paper);
    // Copied after the colour is set, so the masked canvas starts out as the same yellow paper and
    // red at its centre can come only from the mask.
    auto masked = std::make_shared<Material>(*paper);
    auto full = std::make_shared<Texture2D>(2, 2);
    // Four colours for the 2 × 2 texels. A mask that is full everywhere makes the result
    // independent of where the canvas is sampled.
    full->SetPixels(std::vector<Color>(4, Color(1.0f)));
    masked->SetTexture("_MaskTex", full);
    masked->SetColor("_MaskColor", Color(1, 0, 0, 1));
    masked->SetInt("_IsMask", 1);
    AddCanvas(scene, Vector3(1.4f, 1.0f, 0), masked);

    auto& line = scene.CreateObject("Line").AddComponent<LineRenderer>();
    line.SetPositions({Vector3(-2, -3, 0), Vector3(2, -3, 0)});
    line.SetWidth(0.4f);
    line.SetColor(Color(1, 0, 1, 1));

    SceneObject& fx = scene.CreateObject("Fx");
    // The object stays inactive until the fields and the position are set, so activation finds the
    // final values and not the defaults.
    fx.SetActive(false);
    auto& ps = fx.AddComponent<ParticleSystem>();
    // A single particle with no speed stays at the object's position, which is where the colour is
    // read.
    ps.count = 1;
    ps.speed = 0.0f;
    ps.size = 1.0f;
    ps.color = Color(0, 1, 1, 1);
    fx.transform().SetPosition(Vector3(0, -4.2f, 0));
    fx.SetActive(true);

    // Stars: a UI quad whose material fills its left half.
    auto stars = std::make_shared<Material>("Stars");
    stars->SetFloat("_Percentage", 0.5f);
    UIDrawList ui;
    ui.screenWidth = Screen::width;
    ui.screenHeight = Screen::height;
    UIDrawCommand bar;
    bar.min = Vector2(160, 440);
    bar.max = Vector2(560, 500);
    bar.material = stars;
    ui.commands.push_back(bar);

    RenderSystem::Render(scene, &ui);
    window.Swap();
    const std::string path = ::testing::TempDir() + std::to_string(::getpid()) + "-contort_materials.png";
    std::string error;
    ASSERT_TRUE(window.SaveScreenshot(path, error)) << error;
    Texture2D shot;
    ASSERT_TRUE(shot.LoadPNG(path, error)) << error;
    // Works because WorldToScreenPoint and GetPixel agree on the origin and direction of y; no
    // flip is needed.
    auto at = [&](Vector3 world) {
        const Vector3 s = camera.WorldToScreenPoint(world);
        return shot.GetPixel(static_cast<int>(s.x), static_cast<int>(s.y));
    };

    const Color plainCentre = at(Vector3(-1.4f, 3.5f, 0));
    EXPECT_GT(plainCentre.r, 0.9f);
    EXPECT_NEAR(plainCentre.g, 0.5f, 0.05f);
    // The opaque square is 16 texels at 16 to the unit, so it ends 0.5 from the centre. 0.56 is
    // about one texel outside: background without the outline, outline colour with it.
    const Color plainEdge = at(Vector3(-1.4f + 0.56f, 3.5f, 0));
    EXPECT_LT(plainEdge.r + plainEdge.g + plainEdge.b, 0.1f) << "no outline without the block";
    const Color outlined = at(Vector3(1.4f + 0.56f, 3.5f, 0));
    EXPECT_GT(outlined.b, 0.8f);
    EXPECT_LT(outlined.r, 0.2f);

    const Color paperColor = at(Vector3(-1.4f, 1.0f, 0));
    EXPECT_GT(paperColor.r, 0.9f);
    EXPECT_GT(paperColor.g, 0.9f);
    EXPECT_LT(paperColor.b, 0.1f);
    const Color maskColor = at(Vector3(1.4f, 1.0f, 0));
    EXPECT_GT(maskColor.r, 0.9f);
    EXPECT_LT(maskColor.g, 0.1f);

    const Color lineColor = at(Vector3(0, -3, 0));
    EXPECT_GT(lineColor.r, 0.9f);
    EXPECT_LT(lineColor.g, 0.1f);
    EXPECT_GT(lineColor.b, 0.9f);

    const Color particle = at(Vector3(0, -4.2f, 0));
    EXPECT_LT(particle.r, 0.1f);
    EXPECT_GT(particle.g, 0.9f);
    EXPECT_GT(particle.b, 0.9f);

    // The bar spans x 160..560, so at 0.5 it changes over at 360; 200 and 520 lie well inside
    // either half.
    const Color filled = shot.GetPixel(200, 470);
    const Color empty = shot.GetPixel(520, 470);
    EXPECT_GT(filled.r + filled.g + filled.b, 2.8f);
    EXPECT_LT(empty.r + empty.g + empty.b, 1.2f);
    // The background is black, so a lower limit above 0 shows that the empty half is drawn dim and
    // not left out.
    EXPECT_GT(empty.r + empty.g + empty.b, 0.3f);
}

TEST_F(WindowTest, TextureCameraFeedsAMaterialAndTheOverlayDrawsOnTop) {
    Scene scene;
    // A camera drawing a green cube into a texture that a quad in front of the main camera shows.
    auto target = std::make_shared<RenderTexture>(128, 128);
    SceneObject& texCamObject = scene.CreateObject("TexCamera");
    auto& texCam = texCamObject.AddComponent<Camera>();
    texCam.targetTexture = target;
    // Only one frame is rendered, so the texture must be filled before the main camera draws the
    // quad that shows it; the lower depth puts this camera first.
    texCam.depth = -1;
    texCam.backgroundColor = Color(0, 0, 1, 1);
    // Set 100 units aside, so that neither camera has the other's objects in view.
    texCamObject.transform().SetPosition(Vector3(100, 0, -3));
    AddShape(scene, "Subject", MeshPrimitives::Cube(), Color(0, 1, 0, 1)).transform().SetPosition(Vector3(100, 0, 0));
    scene.CreateObject("Sun").AddComponent<Light>().transform().SetEulerAngles(Vector3(30, 0, 0));

    SceneObject& mainObject = scene.CreateObject("Main");
    mainObject.tag = "MainCamera";
    auto& main = mainObject.AddComponent<Camera>();
    main.backgroundColor = Color(0, 0, 0, 1);
    mainObject.transform().SetPosition(Vector3(0, 0, -5));
    // Unlit, so the texture's colours reach the screen without the sun changing them; the nearly
    // pure blue expected below depends on that.
    auto screenMaterial = std::make_shared<Material>("Unlit");
    screenMaterial->SetMainTexture(target);
    AddCanvas(scene, Vector3(0, 0, 0), screenMaterial);

    DebugOverlay::SetVisible(true);
    DebugOverlay::SetInfo([] { return std::string("state RunnerState"); });
    DebugOverlay::SetLineSource([](std::vector<DebugLine>& out) {
        out.push_back(DebugLine{Vector3(-3, -2, 0), Vector3(3, -2, 0), Color(1, 0, 1, 1)});
    });
    RenderSystem::Render(scene, nullptr);
    // The overlay's settings are static and would outlast this test, so they are cleared as soon
    // as the frame is drawn.
    DebugOverlay::SetVisible(false);
    DebugOverlay::SetInfo({});
    DebugOverlay::SetLineSource({});
    window.Swap();

    const std::string path = ::testing::TempDir() + std::to_string(::getpid()) + "-contort_offscreen.png";
    std::string error;
    ASSERT_TRUE(window.SaveScreenshot(path, error)) << error;
    Texture2D shot;
    ASSERT_TRUE(shot.LoadPNG(path, error)) << error;

    const Color centre = shot.GetPixel(360, 640);  // the cube, seen through the texture
    EXPECT_GT(centre.g, 0.6f);
    EXPECT_LT(centre.r, 0.2f);
    // The quad reaches 1 unit from its centre, so (-0.9, 0.9) is just inside its top-left corner,
    // where the texture shows background and not cube.
    const Vector3 corner = main.WorldToScreenPoint(Vector3(-0.9f, 0.9f, 0));
    const Color around = shot.GetPixel(static_cast<int>(corner.x), static_cast<int>(corner.y));
    EXPECT_GT(around.b, 0.9f);  // the texture camera's clear colour
    EXPECT_LT(around.g, 0.2f);

    const Vector3 onLine = main.WorldToScreenPoint(Vector3(2.5f, -2, 0));
    bool lineFound = false;
    // The line is thin and the projected point is cut to whole pixels, so two rows either side are
    // tried as well.
    for (int dy = -2; dy <= 2; ++dy) {
        const Color c = shot.GetPixel(static_cast<int>(onLine.x), static_cast<int>(onLine.y) + dy);
        lineFound = lineFound || (c.r > 0.9f && c.b > 0.9f && c.g < 0.1f);
    }
    EXPECT_TRUE(lineFound) << "debug line";

    int textPixels = 0;  // the overlay's yellow text in the top-left corner
    // Rows count from the bottom, so 1180 and up is the top of the 1280 high window. Blue may
    // reach 0.7, which takes in text pixels blended with what lies behind them but not white.
    for (int y = 1180; y < 1275; ++y)
        for (int x = 5; x < 400; ++x) {
            const Color c = shot.GetPixel(x, y);
            if (c.r > 0.9f && c.g > 0.9f && c.b < 0.7f) ++textPixels;
        }
    EXPECT_GT(textPixels, 200);
}

TEST_F(WindowTest, ShadersAlsoBuildAsGLSLES) {
    // The browser build compiles the same files as GLSL ES 3.00; desktop drivers with ES 3
    // compatibility can check that here.
    if (!GLEW_ARB_ES3_compatibility) GTEST_SKIP() << "the driver cannot compile GLSL ES 3.00";
    // EXPECT and not ASSERT, so one run reports each shader that does not build, along with its
    // own error text.
    for (const std::string& name : GLRenderBackend::ShaderNames()) {
        std::string error;
        auto program = GLShaderProgram::Load(std::string(CONTORT_DEFAULT_ASSETS) + "/Shaders/" + name + ".glsl", true, error);
        EXPECT_TRUE(program) << error;
    }
}

// The cube of LitRedCubeOnAGreyFloor, drawn by a window opened at `quality`.
std::vector<Color> CubeSceneAt(RenderQuality quality) {
    // The setting is in force only while the window opens and is back at High before anything is
    // drawn, so a difference between two pictures has to come from what was fixed at opening.
    RenderSettings::SetQuality(quality);
    Window window;
    std::string error;
    // ASSERT cannot be used in a function that returns a value. EXPECT carries on, so the quality
    // is reset even when opening fails.
    EXPECT_TRUE(window.Open(ShaderWindow(), error)) << error;
    RenderSettings::SetQuality(RenderQuality::High);
    Scene scene;
    SceneObject& camObject = scene.CreateObject("Main Camera");
    camObject.tag = "MainCamera";
    camObject.AddComponent<Camera>();
    camObject.transform().SetPosition(Vector3(0, 4, -7));
    camObject.transform().LookAt(Vector3(0, 0.5f, 0));
    scene.CreateObject("Sun").AddComponent<Light>().transform().SetEulerAngles(Vector3(50, -30, 0));
    AddShape(scene, "Floor", MeshPrimitives::Plane(), Color(0.5f, 0.5f, 0.5f, 1)).transform().SetLocalScale(Vector3(3, 1, 3));
    AddShape(scene, "Cube", MeshPrimitives::Cube(), Color(0.9f, 0.1f, 0.1f, 1)).transform().SetPosition(Vector3(0, 0.5f, 0));
    for (int frame = 0; frame < 2; ++frame) {
        window.PollEvents();
        RenderSystem::Render(scene, nullptr);
        window.Swap();
    }
    const std::string path = ::testing::TempDir() + std::to_string(::getpid()) + "-contort_quality.png";
    Texture2D shot;
    // The load is tried only if the save worked, and error then holds the message of the step that
    // failed. The caller's size check stops the comparison when no full picture comes back.
    if (!window.SaveScreenshot(path, error) || !shot.LoadPNG(path, error)) ADD_FAILURE() << error;
    // Both qualities use the same file name, so the picture is removed once loaded and cannot be
    // mistaken for the next one.
    std::remove(path.c_str());
    return shot.GetPixels();
}

// Floor pixels darkened by the cube's shadow: the floor's cool grey, well darker than the lit
// floor (about 0.63 here) and brighter than black.
int ShadowedFloorPixels(const std::vector<Color>& image) {
    int n = 0;
    for (const Color& c : image) {
        const float hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
        // A pixel such as (0.30, 0.32, 0.36) counts. The lit floor fails the 0.52 limit, and the
        // cube's red fails because its red and green lie far apart.
        if (hi < 0.52f && lo > 0.15f && std::abs(c.r - c.g) < 0.08f && c.b >= c.r) ++n;
    }
    return n;
}

// The cheap setting drops multisampling and the soft shadow edge, not the shadow or the picture.
TEST(WindowQuality, TheLowSettingDrawsTheSamePictureWithHarderEdges) {
    // This test does not use the fixture, which would hold a third window open, so it needs its
    // own display check.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: the window tests need an X server (Xvfb)";
    const std::vector<Color> high = CubeSceneAt(RenderQuality::High);
    const std::vector<Color> low = CubeSceneAt(RenderQuality::Low);
    ASSERT_EQ(high.size(), 720u * 1280u);
    ASSERT_EQ(low.size(), high.size());
    const int shadowHigh = ShadowedFloorPixels(high), shadowLow = ShadowedFloorPixels(low);
    EXPECT_GT(shadowHigh, 1500);
    // The allowance is a quarter of the high count in whole pixels: 2000 shadow pixels allow 500
    // either way. The minimum above keeps two pictures without a shadow from agreeing.
    EXPECT_NEAR(shadowLow, shadowHigh, shadowHigh / 4);  // a harder edge: fewer half-dark pixels
    // Pixels that differ visibly lie only along edges: a small share of the frame.
    int differ = 0;
    for (std::size_t i = 0; i < high.size(); ++i) {
        // The largest difference in one channel, so a change of hue counts even where the
        // brightness stays the same. Comparing by index relies on the equal sizes asserted above.
        const float d = std::max({std::abs(high[i].r - low[i].r), std::abs(high[i].g - low[i].g), std::abs(high[i].b - low[i].b)});
        if (d > 0.1f) ++differ;
    }
    // One two-hundredth of 921600 pixels is 4608.
    EXPECT_LT(differ, static_cast<int>(high.size() / 200)) << "pixels that differ by more than 10%";
}

// The window is never opened, so this runs without a display. The error has to name the requested
// path, so that a user can tell which screenshot was not written.
TEST(WindowHeadless, ScreenshotWithoutAFrameIsAClearError) {
    RenderSystem::UseNullBackend();
    Window window;
    std::string error;
    EXPECT_FALSE(window.SaveScreenshot("/tmp/never.png", error));
    EXPECT_NE(error.find("/tmp/never.png"), std::string::npos);
}

}  // namespace
