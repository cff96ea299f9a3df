// The paint sandbox as the player sees it: the real game binary in a window, a drag drawing a
// line, and the last frame read back from its screenshot.

#include "engine/render/Texture2D.h"

#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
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
    const std::string dir = ::testing::TempDir() + std::to_string(::getpid()) + "-";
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
    // The first canvas shows its painting (red stripes) over white paper: its main texture, not
    // its mask, reaches the shader, and the mask-tint canvas beside it shows the green disc.
    int stripes = 0, paper = 0;
    for (int y = 1030; y <= 1210; y += 4)
        for (int x = 30; x <= 210; x += 4) {
            const Color c = shot.GetPixel(x, y);
            if (c.r > 0.7f && c.g < 0.35f && c.b < 0.3f) ++stripes;
            if (c.r > 0.95f && c.g > 0.95f && c.b > 0.95f) ++paper;
        }
    EXPECT_GT(stripes, 200) << "painting on the normal canvas";
    EXPECT_GT(paper, 100) << "paper beside the painting";
    const Color disc = shot.GetPixel(120, 888);
    EXPECT_TRUE(disc.g > 0.7f && disc.r < 0.3f && disc.b < 0.4f) << "mask tint " << disc.r << "," << disc.g << "," << disc.b;

    // The block is lit in the main view but dark in the picture-in-picture, whose camera keeps the light off.
    auto brightest = [&shot](int x0, int y0, int half) {
        float best = 0.0f;
        for (int y = y0 - half; y <= y0 + half; y += 2)
            for (int x = x0 - half; x <= x0 + half; x += 2) {
                const Color c = shot.GetPixel(x, y);
                best = std::max(best, (c.r + c.g + c.b) / 3.0f);
            }
        return best;
    };
    const float lit = brightest(384, 408, 60), unlit = brightest(184, 656, 60);
    EXPECT_GT(lit, 0.7f);
    EXPECT_LT(unlit, 0.5f);
}

}  // namespace
