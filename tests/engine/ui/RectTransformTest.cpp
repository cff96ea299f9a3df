/*
 * Checks how a RectTransform turns anchors, pivot, offset and size into a rectangle on the screen.
 * Most tests set these fields on elements below the HUD canvas and compare ScreenRect with numbers
 * worked out by hand, with x to the right and y upwards from the bottom-left corner. The later
 * tests add the canvas scale, where canvas units and pixels part ways, and placing an element by
 * pixel position. The calls that take no screen size read the global Screen instead.
 */
#include "UITestScene.h"

using namespace engine;
using uitest::UIScene;

namespace {

using RectTransformTest = UIScene;

// One row of the layout table; "what" names both the object and the trace shown when a check
// fails.
struct LayoutCase {
    const char* what;
    Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    UIRect expected;  // on a 720 × 1280 screen
};

// Compares field by field, actual rectangle first, so that a failure names the edge or size that
// is off and float rounding is tolerated.
void ExpectRect(const UIRect& r, const UIRect& e) {
    EXPECT_FLOAT_EQ(r.x, e.x);
    EXPECT_FLOAT_EQ(r.y, e.y);
    EXPECT_FLOAT_EQ(r.width, e.width);
    EXPECT_FLOAT_EQ(r.height, e.height);
}

TEST_F(RectTransformTest, AnchorsAndPivotPlaceTheRectangle) {
    // The size is the anchor box plus sizeDelta, and the pivot sits at its own fraction of the
    // anchor box plus anchoredPosition. Top-right corner: the anchor (720, 1280) moved by -10 puts
    // the pivot at (710, 1270), and taking off 200 × 100 gives (510, 1170). Stretched: 720 - 40 is
    // 680 wide, centred on 360, so x is 20. Right half: the anchors span 360 to 720, and the
    // offset of 5 gives x = 365.
    const std::vector<LayoutCase> cases = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {310, 615, 100, 50}},
        {"centred, offset", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, -20}, {100, 50}, {320, 595, 100, 50}},
        {"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {20, 30}, {100, 50}, {20, 30, 100, 50}},
        {"top-right corner", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {200, 100}, {510, 1170, 200, 100}},
        {"top-left, pivot top-left", {0, 1}, {0, 1}, {0, 1}, {0, 0}, {50, 50}, {0, 1230, 50, 50}},
        {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40}, {20, 20, 680, 1240}},
        {"bottom bar", {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 120}, {0, 0, 720, 120}},
        {"right half, pivot left", {0.5f, 0}, {1, 1}, {0, 0.5f}, {5, 0}, {0, 0}, {365, 0, 360, 1280}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.what);
        SceneObject& o = scene.CreateObject(c.what, hud);
        auto& rt = o.AddComponent<RectTransform>();
        rt.anchorMin = c.anchorMin;
        rt.anchorMax = c.anchorMax;
        rt.pivot = c.pivot;
        rt.anchoredPosition = c.anchoredPosition;
        rt.sizeDelta = c.sizeDelta;
        ExpectRect(rt.ScreenRect(720, 1280), c.expected);
        // rect() is measured from the pivot, so a centred 100 × 50 element starts at (-50, -25).
        // It equals the screen size here only because the canvas scale is 1.
        ExpectRect(rt.rect(), {-c.pivot.x * c.expected.width, -c.pivot.y * c.expected.height, c.expected.width,
                               c.expected.height});
        // position() is the pivot on the screen: 310 + 0.5 × 100 = 360 for the centred case.
        EXPECT_EQ(rt.position(), Vector3(c.expected.x + c.pivot.x * c.expected.width,
                                         c.expected.y + c.pivot.y * c.expected.height, 0.0f));
    }
}

TEST_F(RectTransformTest, ChildrenLayOutInTheirParentsRectangle) {
    SceneObject& panel = Element("Panel", nullptr, {100, 200}, {400, 300});
    SceneObject& holder = scene.CreateObject("NoRect", &panel);  // passes the panel's rectangle on
    SceneObject& child = scene.CreateObject("Child", &holder);
    auto& rt = child.AddComponent<RectTransform>();
    rt.anchorMin = {0, 0};
    rt.anchorMax = {1, 0.5f};
    rt.pivot = {0.5f, 0.5f};
    // Width is the panel's 400 less 20, centred in it, so x runs from 110 to 490. The anchors
    // cover the lower half of its 300 height, which gives 150 from y = 200.
    rt.sizeDelta = {-20, 0};
    ExpectRect(rt.ScreenRect(720, 1280), {110, 200, 380, 150});
    // The canvas is found through the ancestors, here past both the object without a rectangle and
    // the panel.
    EXPECT_EQ(rt.canvas(), hud->GetComponent<Canvas>());
}

TEST_F(RectTransformTest, LayoutScalesWithTheScreen) {
    SceneObject& mid = scene.CreateObject("Mid", hud);
    auto& centre = mid.AddComponent<RectTransform>();
    // Anchors and pivot keep their defaults, which the expected numbers show to be the centre.
    centre.sizeDelta = {100, 50};
    SceneObject& top = scene.CreateObject("Top", hud);
    auto& topBar = top.AddComponent<RectTransform>();
    topBar.anchorMin = {0, 1};
    topBar.anchorMax = {1, 1};
    topBar.pivot = {0.5f, 1};
    topBar.sizeDelta = {0, 100};
    Canvas& canvas = *hud->GetComponent<Canvas>();

    struct ScreenCase {
        int w, h;
        float scale;
        UIRect centre, top;
    };
    // The scale is the smaller of width / 720 and height / 1280. For 1080 × 2340 that is 1.5 and
    // not 1.83, so the 100 × 50 box becomes 150 × 75 at 540 - 75 = 465 and 1170 - 37.5 = 1132.5,
    // and the bar is 150 high from 2340 - 150 = 2190.
    const std::vector<ScreenCase> screens = {
        {720, 1280, 1.0f, {310, 615, 100, 50}, {0, 1180, 720, 100}},
        {360, 640, 0.5f, {155, 307.5f, 50, 25}, {0, 590, 360, 50}},
        // Wider than the reference: fitted by height, the bar still spans the whole width.
        {1440, 1280, 1.0f, {670, 615, 100, 50}, {0, 1180, 1440, 100}},
        // A taller phone: fitted by width, the bar stays at the top edge.
        {1080, 2340, 1.5f, {465, 1132.5f, 150, 75}, {0, 2190, 1080, 150}},
    };
    for (const ScreenCase& s : screens) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        EXPECT_FLOAT_EQ(canvas.ScaleFactor(s.w, s.h), s.scale);
        ExpectRect(centre.ScreenRect(s.w, s.h), s.centre);
        ExpectRect(topBar.ScreenRect(s.w, s.h), s.top);
    }
    canvas.scaleMode = CanvasScaleMode::ConstantPixelSize;
    // With constant pixel size the box stays 100 × 50 on the half-size screen: 180 - 50 = 130 and
    // 320 - 25 = 295.
    ExpectRect(centre.ScreenRect(360, 640), {130, 295, 100, 50});
}

TEST_F(RectTransformTest, PositionIsTheScreenPixelOfThePivot) {
    Screen::width = 540;  // a scale of 0.75: canvas units and pixels differ
    Screen::height = 960;
    SceneObject& knob = Element("Knob", nullptr, {0, 0}, {100, 100});
    auto& rt = *knob.GetComponent<RectTransform>();
    rt.pivot = {0.5f, 0.5f};
    rt.anchorMin = rt.anchorMax = {0.5f, 0.5f};

    const Vector3 finger(123.456f, 987.654f, 0.0f);
    rt.SetPosition(finger);
    // Compared exactly on purpose: the value set has to come back unchanged, while the rectangle
    // derived from it below may differ by rounding.
    EXPECT_EQ(rt.position(), finger) << "a position read back equals the one set";
    UIRect r = rt.screenRect();
    EXPECT_NEAR(r.center().x, finger.x, 1e-3f);
    EXPECT_NEAR(r.center().y, finger.y, 1e-3f);
    // 100 canvas units at a scale of 0.75.
    EXPECT_FLOAT_EQ(r.width, 75.0f);
    EXPECT_FLOAT_EQ(rt.rect().width, 100.0f) << "rect() is in canvas units";

    // Moving the parent moves the child with it: the pinned value no longer applies.
    SceneObject& base = Element("Base", nullptr, {0, 0}, {100, 100});
    auto& baseRt = *base.GetComponent<RectTransform>();
    knob.transform().SetParent(&base.transform(), false);
    baseRt.SetPosition({200, 200, 0});
    // Taken after the parent has its first position, so the check measures only the 60 pixel move
    // and does not depend on where the knob sits in its parent.
    Vector3 before = rt.position();
    baseRt.SetPosition({260, 200, 0});
    EXPECT_NEAR(rt.position().x - before.x, 60.0f, 1e-3f);
}

}  // namespace
