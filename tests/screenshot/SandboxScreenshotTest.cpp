// The paint sandbox as the player sees it: the real game binary in a window, a drag drawing a
// line, and the last frame read back from its screenshot.

#include "engine/render/Texture2D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

using engine::Color;

// The drag: from (140, 120) px across the drawing paper, one wave of 80 px, frames 10 to 41.
constexpr int kDownFrame = 10;
constexpr int kMoves = 30;
constexpr float kStartX = 140.0f, kLength = 440.0f, kBaseY = 120.0f, kWave = 80.0f;

float DragX(float t) { return kStartX + kLength * t; }
float DragY(float t) { return kBaseY + kWave * std::sin(t * 6.2831853f); }

bool IsOutline(Color c) { return c.r > 0.8f && c.g < 0.35f && c.b > 0.8f; }  // magenta, as the scene sets it
bool IsLine(Color c) { return c.r > 0.6f && c.g < 0.3f && c.b < 0.3f; }
bool IsPaper(Color c) { return c.r > 0.85f && c.g > 0.82f && c.b > 0.7f && c.b < 0.95f; }

// Any pixel of the kind within `radius` px of (x, y).
template <class Test>
bool Near(const engine::Texture2D& shot, float x, float y, int radius, Test test) {
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            if (test(shot.GetPixel(static_cast<int>(x) + dx, static_cast<int>(y) + dy))) return true;
    return false;
}

TEST(SandboxScreenshot, OutlinedSpriteAndDrawnLineShow) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: the window tests need an X server (Xvfb)";
    const std::string dir = ::testing::TempDir();
    const std::string script = dir + "contort_sandbox_drag.ndjson";
    const std::string shotPath = dir + "contort_sandbox.png";
    {
        std::ofstream out(script);
        out << R"({"frame": )" << kDownFrame << R"(, "action": "down", "x": )" << DragX(0) << R"(, "y": )" << DragY(0) << "}\n";
        for (int i = 1; i <= kMoves; ++i) {
            const float t = static_cast<float>(i) / kMoves;
            out << R"({"frame": )" << kDownFrame + i << R"(, "action": "move", "x": )" << DragX(t) << R"(, "y": )"
                << DragY(t) << "}\n";
        }
        out << R"({"frame": )" << kDownFrame + kMoves + 1 << R"(, "action": "up", "x": )" << DragX(1) << R"(, "y": )"
            << DragY(1) << "}\n";
    }
    std::remove(shotPath.c_str());
    const std::string command = std::string("SDL_AUDIODRIVER=dummy \"") + CONTORT_EXE +
                                "\" --scene Scenes/Sandbox --frames 50 --screenshot \"" + shotPath + "\" --input \"" +
                                script + "\" --data-dir \"" + dir + "contort_sandbox_data\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::cout << "screenshot: " << shotPath << "\n";

    engine::Texture2D shot;
    std::string error;
    ASSERT_TRUE(shot.LoadPNG(shotPath, error)) << error;
    ASSERT_EQ(shot.width(), 720);
    ASSERT_EQ(shot.height(), 1280);

    // The marker sits at (-3, -3.1) under an orthographic camera 16 units high: (120, 392) px.
    // Its diamond is about 38 px from centre to tip; the outline hugs it just outside.
    const int cx = 120, cy = 392;
    EXPECT_FALSE(IsOutline(shot.GetPixel(cx, cy))) << "the sprite itself is not outline-coloured";
    int outline = 0;
    for (int y = cy - 60; y <= cy + 60; ++y)
        for (int x = cx - 60; x <= cx + 60; ++x)
            if (IsOutline(shot.GetPixel(x, y))) ++outline;
    EXPECT_GT(outline, 100) << "outline pixels around the marker";
    // On each of the four tips' sides there is outline colour.
    for (auto [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}})
        EXPECT_TRUE(Near(shot, static_cast<float>(cx + dx * 40), static_cast<float>(cy + dy * 40), 5, IsOutline))
            << "tip " << dx << "," << dy;

    // The line follows the drag over the paper, and the paper away from it stays clean.
    for (int i = 1; i < 10; ++i) {
        const float t = static_cast<float>(i) / 10.0f;
        EXPECT_TRUE(Near(shot, DragX(t), DragY(t), 4, IsLine)) << "line at t = " << t;
    }
    EXPECT_TRUE(IsPaper(shot.GetPixel(360, 230))) << "paper above the wave's middle";
    EXPECT_TRUE(IsPaper(shot.GetPixel(60, 40))) << "paper before the line starts";
}

}  // namespace
