// The real game in its window under Xvfb, in the middle of a bent section: the contortionist's
// body, its parts' colours, lies bent along its curve (wider than tall) where the runner was.

#include "engine/render/Texture2D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const fs::path kHere = fs::path(CONTORT_TESTS_DIR) / "screenshot";  // this file's folder, wherever the test runs from

bool IsShirt(engine::Color c) { return c.b > 0.6f && c.b > c.r + 0.35f && c.r < 0.45f; }
bool IsTrousers(engine::Color c) {
    return c.b > c.r + 0.08f && c.r < 0.3f && c.g < 0.32f && c.b < 0.55f && c.g > c.r - 0.03f;
}

}  // namespace

TEST(BentSectionScreenshot, ShowsTheBodyBentAlongItsCurve) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (the test command runs this under Xvfb)";
    fs::path dir = fs::temp_directory_path() / ("contort-bent-section-shot-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The game's assets with a first level of a short run, one long, slow-drifting bent section
    // and the end zones, so that the middle of the section does not depend on the frame pacing.
    fs::copy(kHere / "../../assets", dir / "assets", fs::copy_options::recursive);
    fs::remove_all(dir / "assets/Levels/Level00001");
    fs::copy(kHere / "assets/Levels/Level00001", dir / "assets/Levels/Level00001", fs::copy_options::recursive);
    std::ofstream(dir / "input.ndjson") << R"({"frame": 3, "action": "down", "x": 360, "y": 300})" << "\n";
    fs::path shot = dir / "shot.png";
    std::string cmd = std::string("SDL_AUDIODRIVER=dummy '") + CONTORT_EXE + "' --frames 90 --assets '" +
                      (dir / "assets").string() + "' --data-dir '" + (dir / "data").string() + "' --input '" +
                      (dir / "input.ndjson").string() + "' --trace '" + (dir / "trace.ndjson").string() +
                      "' --screenshot '" + shot.string() + "' > '" + (dir / "log.txt").string() + "' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    {
        std::ifstream trace(dir / "trace.ndjson");
        std::string all((std::istreambuf_iterator<char>(trace)), std::istreambuf_iterator<char>());
        ASSERT_NE(all.find(R"("to":"BentState")"), std::string::npos) << "the bent section never started: " << dir;
        ASSERT_EQ(all.find(R"("to":"EndLevelState")"), std::string::npos) << "the level ended early: " << dir;
    }
    engine::Texture2D image;
    std::string error;
    ASSERT_TRUE(image.LoadPNG(shot.string(), error)) << error;
    const int w = image.width(), h = image.height();
    ASSERT_GT(w, 0);
    auto pixel = [&](int x, int top) { return image.GetPixel(x, h - 1 - top); };

    int shirt = 0, trousers = 0;
    int left = w, right = -1, top0 = h, bottom = -1;
    // The middle of the track, between the rails and above the joystick.
    for (int top = h * 2 / 5; top < h * 7 / 10; ++top)
        for (int x = w * 3 / 10; x < w * 7 / 10; ++x) {
            engine::Color c = pixel(x, top);
            const bool s = IsShirt(c), t = IsTrousers(c);
            shirt += s;
            trousers += t;
            if (s || t) {
                left = std::min(left, x);
                right = std::max(right, x);
                top0 = std::min(top0, top);
                bottom = std::max(bottom, top);
            }
        }
    EXPECT_GT(shirt, 100) << "screenshot kept in " << shot;
    EXPECT_GT(trousers, 100) << "screenshot kept in " << shot;
    // A standing runner is taller than wide; the arched body is the other way round.
    EXPECT_GT(right - left, bottom - top0) << "body box " << left << ".." << right << " x " << top0 << ".." << bottom
                                           << "; screenshot kept in " << shot;
}
