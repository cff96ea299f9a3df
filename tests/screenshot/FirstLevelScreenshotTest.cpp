// The real game in its window under Xvfb: a frame of the first level shows the runner on the
// track and the HUD's reset button.

#include "engine/render/Texture2D.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

TEST(FirstLevelScreenshot, ShowsTheRunnerOnTheTrackAndTheResetButton) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (the test command runs this under Xvfb)";
    fs::path dir = fs::temp_directory_path() / ("contort-first-level-shot-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "input.ndjson") << R"({"frame": 5, "action": "down", "x": 360, "y": 300})" << "\n";
    fs::path shot = dir / "shot.png";
    std::string cmd = std::string("SDL_AUDIODRIVER=dummy '") + CONTORT_EXE + "' --frames 40 --data-dir '" + (dir / "data").string() +
                      "' --input '" + (dir / "input.ndjson").string() + "' --screenshot '" + shot.string() + "' > '" +
                      (dir / "log.txt").string() + "' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    engine::Texture2D image;
    std::string error;
    ASSERT_TRUE(image.LoadPNG(shot.string(), error)) << error;
    const int w = image.width(), h = image.height();
    ASSERT_GT(w, 0);
    // Pixel rows of the texture count from the bottom; `top` counts from the top of the screen.
    auto pixel = [&](int x, int top) { return image.GetPixel(x, h - 1 - top); };

    // The reset button: a light square in the top-right corner.
    int light = 0, total = 0;
    for (int top = h * 40 / 1280; top < h * 130 / 1280; top += 4)
        for (int x = w * 590 / 720; x < w * 680 / 720; x += 4, ++total) {
            engine::Color c = pixel(x, top);
            if (c.r > 0.85f && c.g > 0.85f && c.b > 0.85f) ++light;
        }
    EXPECT_GT(light, total * 6 / 10);

    // The runner: its blue shirt in the lower middle of the screen, where the camera frames it.
    int shirt = 0;
    for (int top = h / 2; top < h * 9 / 10; top += 2)
        for (int x = w / 3; x < w * 2 / 3; x += 2) {
            engine::Color c = pixel(x, top);
            if (c.b > 0.6f && c.b > c.r + 0.35f && c.r < 0.45f) ++shirt;
        }
    EXPECT_GT(shirt, 20) << "no runner found; screenshot kept in " << shot;
}
