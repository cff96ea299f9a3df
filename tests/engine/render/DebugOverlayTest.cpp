// The F1 overlay's text stays on the screen, whatever its size and however long the game's line.

#include "engine/app/FrameLoop.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/render/DebugOverlay.h"
#include "engine/render/UIDrawList.h"

#include <gtest/gtest.h>

#include <string>

namespace engine {

TEST(DebugOverlay, TextIsWrappedAndScaledInsideTheScreen) {
    // The text has a word wider than the screens and a line break of its own, so wrapping alone
    // cannot make it fit.
    DebugOverlay::SetInfo([] {
        return std::string("level 3, state BentState, section 12 (BentGameplay), player FallingToWin, ") +
               "an-unbreakable-word-that-is-longer-than-any-phone-screen-is-wide-at-the-overlay's-size\nsecond line";
    });
    struct Screen {
        int width, height;
    };
    for (Screen s : {Screen{720, 1280}, Screen{360, 640}, Screen{1280, 720}, Screen{120, 200}}) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
        UIDrawList list;
        list.screenWidth = s.width;
        list.screenHeight = s.height;
        DebugOverlay::AppendText(list, 16.7f);
        // Without a minimum the loop below would pass on an empty list.
        ASSERT_GT(list.commands.size(), 20u);
        for (const UIDrawCommand& c : list.commands) {
            EXPECT_GE(c.min.x, 0.0f);
            EXPECT_GE(c.min.y, 0.0f);
            EXPECT_LE(c.max.x, static_cast<float>(s.width));
            EXPECT_LE(c.max.y, static_cast<float>(s.height));
        }
    }
    // The info callback is static and would otherwise stay set for later tests.
    DebugOverlay::SetInfo(nullptr);
}

TEST(DebugOverlay, WrapBreaksAtSpacesAndKeepsLongWords) {
    EXPECT_EQ(DebugOverlay::Wrap("aa bb cc", 1000.0f), "aa bb cc");
    EXPECT_EQ(DebugOverlay::Wrap("aa bb\ncc", 1000.0f), "aa bb\ncc");
    // No word fits a width of 1, so each gets its own line, but none is cut.
    EXPECT_EQ(DebugOverlay::Wrap("aa bb cc", 1.0f), "aa\nbb\ncc");
}

TEST(FrameLoop, TheUncappedFrameTimeIsTheClocksWhenGiven) {
    Scene scene;
    FrameLoop loop(scene);
    // The first argument becomes deltaTime and the second, when given, unscaledDeltaTime. With one
    // argument, as below, the unscaled time takes that value, not the 0.25 of the tick before.
    loop.Tick(0.1f, 0.25f);
    EXPECT_FLOAT_EQ(Time::deltaTime, 0.1f);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime, 0.25f);
    loop.Tick(1.0f / 30.0f);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime, 1.0f / 30.0f);
    Time::Reset();
}

}  // namespace engine
