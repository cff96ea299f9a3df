// The real game in its window under Xvfb, in a bent section whose balance drifts at a known pace:
// the HUD's balance meter shows its needle where the balance is, red near the fall limit, and the
// level counter reads over the top of the screen.

#include "engine/render/Texture2D.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const fs::path kHere = fs::path(CONTORT_TESTS_DIR) / "screenshot";  // this file's folder, wherever the test runs from
constexpr int kFrames = 75;
constexpr float kDuration = 5.0f;  // the section's DurationInSecond: the drift is 1/(5 × this) per second

bool IsRed(engine::Color c) { return c.r > 0.8f && c.g < 0.3f && c.b < 0.3f; }
bool IsGreen(engine::Color c) { return c.g > 0.7f && c.r < 0.45f && c.b < 0.55f; }
bool IsInk(engine::Color c) { return c.r < 0.4f && c.g < 0.25f && c.b > 0.3f && c.b < 0.6f; }

}  // namespace

TEST(HudScreenshot, BalanceNeedleNearTheUpperLimitIsRedAndTheLevelCounterShows) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (the test command runs this under Xvfb)";
    fs::path dir = fs::temp_directory_path() / ("contort-hud-shot-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The game's assets with a first level of a short run and one long bent section (the same as
    // the bent-section picture's), drifting faster here so the balance nears its upper limit.
    fs::copy(kHere / "../../assets", dir / "assets", fs::copy_options::recursive);
    fs::remove_all(dir / "assets/Levels/Level00001");
    fs::copy(kHere / "assets/Levels/Level00001", dir / "assets/Levels/Level00001", fs::copy_options::recursive);
    {
        const fs::path section = dir / "assets/Levels/Level00001/Section01.json";
        std::ifstream in(section);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        text = std::regex_replace(text, std::regex(R"("DurationInSecond":\s*[0-9.]+)"),
                                  "\"DurationInSecond\": " + std::to_string(kDuration));
        std::ofstream(section) << text;
    }
    std::ofstream(dir / "input.ndjson") << R"({"frame": 3, "action": "down", "x": 360, "y": 300})" << "\n"
                                        << R"({"frame": 5, "action": "up", "x": 360, "y": 300})" << "\n";
    fs::path shot = dir / "shot.png";
    std::string cmd = std::string("SDL_AUDIODRIVER=dummy '") + CONTORT_EXE + "' --frames " + std::to_string(kFrames) +
                      " --assets '" + (dir / "assets").string() + "' --data-dir '" + (dir / "data").string() +
                      "' --input '" + (dir / "input.ndjson").string() + "' --trace '" + (dir / "trace.ndjson").string() +
                      "' --screenshot '" + shot.string() + "' > '" + (dir / "log.txt").string() + "' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // The frame the contortion started in sets where the balance has drifted to by the last one.
    int bentFrame = -1;
    {
        std::ifstream trace(dir / "trace.ndjson");
        for (std::string line; std::getline(trace, line);) {
            ASSERT_EQ(line.find(R"("to":"EndLevelState")"), std::string::npos) << "the level ended early: " << dir;
            std::smatch m;
            if (bentFrame < 0 && line.find(R"("to":"BentState")") != std::string::npos &&
                std::regex_search(line, m, std::regex(R"("frame":(\d+))")))
                bentFrame = std::stoi(m[1]);
        }
    }
    ASSERT_GE(bentFrame, 0) << "the bent section never started: " << dir;
    const float rate = 0.905f + (kFrames - 1 - bentFrame) / 30.0f / (5.0f * kDuration);
    const float expected = 0.5f + 0.5f * (rate - 0.905f) / 0.095f;  // along the meter, 0..1
    ASSERT_GT(expected, 0.875f) << "the balance should be near its upper limit by then (bent at frame " << bentFrame << ")";
    ASSERT_LT(expected, 0.99f) << "the balance should not have wrapped yet (bent at frame " << bentFrame << ")";

    engine::Texture2D image;
    std::string error;
    ASSERT_TRUE(image.LoadPNG(shot.string(), error)) << error;
    const int w = image.width(), h = image.height();
    ASSERT_GT(w, 0);
    const float s = w / 720.0f;  // the HUD is laid out for 720 × 1280
    auto pixel = [&](float x, float top) { return image.GetPixel(static_cast<int>(x * s), h - 1 - static_cast<int>(top * s)); };

    // The needle (998 .. 1062 from the top) stands out above the meter's track (1012 .. 1048).
    int red = 0, green = 0;
    float sumX = 0.0f;
    for (float top = 1000.0f; top < 1010.0f; top += 1.0f)
        for (float x = 80.0f; x <= 640.0f; x += 1.0f) {
            engine::Color c = pixel(x, top);
            if (IsRed(c)) {
                ++red;
                sumX += x;
            }
            green += IsGreen(c);
        }
    ASSERT_GT(red, 40) << "no red needle; screenshot kept in " << shot;
    EXPECT_EQ(green, 0) << "screenshot kept in " << shot;
    EXPECT_NEAR(sumX / red, 80.0f + 560.0f * expected, 12.0f) << "screenshot kept in " << shot;

    // "Level 1" in dark ink on its plate at the top centre.
    int ink = 0;
    for (float top = 84.0f; top < 132.0f; top += 1.0f)
        for (float x = 250.0f; x < 470.0f; x += 1.0f) ink += IsInk(pixel(x, top));
    EXPECT_GT(ink, 150) << "no level counter; screenshot kept in " << shot;
}
