/*
 * Checks that a Slider keeps its value inside its range and that its fill image follows that
 * value. The first test runs a table of ranges through one slider, then narrows the range without
 * setting the value again. The second looks at the width of the fill image, which SetValue updates
 * directly and a changed range updates with the next frame.
 */
#include "UITestScene.h"

#include "engine/ui/Slider.h"

using namespace engine;
using uitest::UIScene;

namespace {

using SliderTest = UIScene;

TEST_F(SliderTest, ValueStaysInTheRange) {
    struct Case {
        float min, max;
        bool whole;
        float set, value, normalized;
    };
    // Values are clamped to the range, and rounded when whole is set: 12.6 becomes 13, and (13 -
    // 10) / 10 is 0.3. In the empty range 5 to 5 the normalized value is 0, not a division by
    // zero.
    const std::vector<Case> cases = {
        {0, 1, false, 0.25f, 0.25f, 0.25f},
        {0, 1, false, 1.7f, 1.0f, 1.0f},
        {0, 1, false, -3.0f, 0.0f, 0.0f},
        {10, 20, false, 12.5f, 12.5f, 0.25f},
        {10, 20, true, 12.6f, 13.0f, 0.3f},
        {10, 20, true, 25.0f, 20.0f, 1.0f},
        {5, 5, false, 7.0f, 5.0f, 0.0f},
    };
    SceneObject& o = Element("Bar", nullptr, {0, 0}, {400, 40});
    Slider& slider = o.AddComponent<Slider>();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max) + " set " + std::to_string(c.set));
        // One slider serves all rows, so the range and rounding must be in place before SetValue.
        slider.minValue = c.min;
        slider.maxValue = c.max;
        slider.wholeNumbers = c.whole;
        slider.SetValue(c.set);
        EXPECT_FLOAT_EQ(slider.value(), c.value);
        EXPECT_FLOAT_EQ(slider.normalizedValue(), c.normalized);
    }
    // A range narrowed after the value was set still bounds what is read.
    slider.minValue = 0;
    slider.maxValue = 1;
    slider.wholeNumbers = false;
    slider.SetValue(0.8f);
    slider.maxValue = 0.5f;
    EXPECT_FLOAT_EQ(slider.value(), 0.5f);
}

TEST_F(SliderTest, FillImageStretchesToTheValue) {
    SceneObject& bar = Element("Bar", nullptr, {100, 100}, {400, 40});
    SceneObject& fill = Element("Fill", &bar, {0, 0}, {0, 0});
    auto& fillRt = *fill.GetComponent<RectTransform>();
    // Spans the bar from bottom to top, so the height of 40 comes from the bar, while the width
    // starts at zero and is left to the slider.
    fillRt.anchorMax = {0, 1};
    Image& fillImage = fill.AddComponent<Image>();
    Slider& slider = bar.AddComponent<Slider>();
    slider.fillImage = Ref<Image>(fillImage);

    slider.SetValue(0.25f);
    // No frame in between: SetValue has already resized the fill to 0.25 × 400 = 100.
    UIRect r = fillRt.ScreenRect(720, 1280);
    EXPECT_FLOAT_EQ(r.x, 100.0f);
    EXPECT_FLOAT_EQ(r.width, 100.0f);
    EXPECT_FLOAT_EQ(r.height, 40.0f);

    // A change of range shows at the next UI update.
    slider.maxValue = 0.5f;
    // The value is still 0.25, but that is now half of the range 0 to 0.5, so the fill covers 200
    // of 400.
    Frame();
    EXPECT_FLOAT_EQ(fillRt.ScreenRect(720, 1280).width, 200.0f);
}

}  // namespace
