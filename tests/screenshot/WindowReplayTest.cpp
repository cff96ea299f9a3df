// An input script played in the window does what it does headless: its frames are 1/30 s of game
// time in both, so the two traces of the game's events are the same.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The trace without its log lines (a window run may log about its audio device).
std::vector<std::string> Events(const fs::path& trace) {
    std::vector<std::string> events;
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);)
        if (line.find(R"("type":"log")") == std::string::npos) events.push_back(line);
    return events;
}

}  // namespace

TEST(WindowReplay, AnInputScriptPlaysInTheWindowAsItDoesHeadless) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (the test command runs this under Xvfb)";
    const fs::path dir = fs::temp_directory_path() / ("contort-window-replay-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const std::string script = (fs::path(CONTORT_DEFAULT_ASSETS) / "Input/FirstLevel.ndjson").string();
    for (const char* mode : {"window", "headless"}) {
        fs::create_directories(dir / mode);
        std::string cmd = std::string("SDL_AUDIODRIVER=dummy '") + CONTORT_EXE + "'" +
                          (std::string(mode) == "headless" ? " --headless" : "") + " --frames 200 --data-dir '" +
                          (dir / mode / "data").string() + "' --input '" + script + "' --trace '" +
                          (dir / mode / "trace.ndjson").string() + "' > '" + (dir / mode / "log.txt").string() +
                          "' 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << mode;
    }
    const std::vector<std::string> window = Events(dir / "window/trace.ndjson");
    EXPECT_GT(window.size(), 10u);
    EXPECT_EQ(window, Events(dir / "headless/trace.ndjson"));
}
