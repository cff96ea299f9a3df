// The store under a hard kill: the game is killed with SIGKILL at many points around the
// moment a level is completed and the next level number stored, and every time the store
// reopens cleanly holding a level number that was written (the old or the new one).

#include "engine/store/Store.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Starts the game headless with the bot playing, writing its trace to `trace`.
pid_t StartGame(const fs::path& dataDir, const fs::path& trace) {
    std::vector<std::string> args = {CONTORT_EXE, "--headless", "--autoplay", "--frames", "1200",
                                     "--data-dir", dataDir.string(), "--trace", trace.string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, CONTORT_EXE, &files, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&files);
    return pid;
}

// Waits until a line of the trace holds every one of `texts`; false when the game ended first.
bool WaitForTrace(pid_t pid, const fs::path& trace, std::vector<std::string> texts) {
    std::string seen;
    std::size_t checked = 0;  // lines before this offset have been looked at
    for (;;) {
        std::ifstream in(trace, std::ios::binary);
        if (in) {
            in.seekg(static_cast<std::streamoff>(seen.size()));
            seen.append(std::istreambuf_iterator<char>(in), {});
        }
        for (std::size_t end; (end = seen.find('\n', checked)) != std::string::npos; checked = end + 1) {
            const std::string line = seen.substr(checked, end - checked);
            bool all = true;
            for (const auto& t : texts) all = all && line.find(t) != std::string::npos;
            if (all) return true;
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

void Kill(pid_t pid) {
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
}

const std::vector<std::string> kFinished = {"\"game_finished\""};
const std::vector<std::string> kNextStored = {"\"key\":\"levelNumber\"", "\"type\":\"store\"", "\"value\":1}"};

}  // namespace

TEST(StoreDurabilityScenario, AGameKilledAroundALevelCompletionKeepsAWrittenLevelNumber) {
    const fs::path dir = fs::temp_directory_path() / ("contort-durability-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    auto fresh = [&](const std::string& name) {
        const fs::path data = dir / name;
        fs::create_directories(data);
        engine::Store(data).SetInt("levelNumber", 0);
        return data;
    };

    // How long after the finished level the next level number is stored, on this machine now.
    const fs::path calibration = fresh("calibration");
    const pid_t first = StartGame(calibration, dir / "calibration.ndjson");
    ASSERT_GT(first, 0);
    ASSERT_TRUE(WaitForTrace(first, dir / "calibration.ndjson", kFinished)) << "the bot did not finish the level";
    const auto finishedAt = std::chrono::steady_clock::now();
    const bool stored = WaitForTrace(first, dir / "calibration.ndjson", kNextStored);
    const auto gap = std::chrono::steady_clock::now() - finishedAt;
    Kill(first);
    ASSERT_TRUE(stored) << "the next level number was never stored";

    // Kills spread from the finish to half as long again past the write, so some land before
    // it, some inside it and some after it.
    constexpr int kKills = 16;
    int sawNext = 0;
    for (int i = 0; i < kKills; ++i) {
        SCOPED_TRACE("kill " + std::to_string(i));
        const fs::path data = fresh(std::to_string(i));
        const fs::path trace = dir / (std::to_string(i) + ".ndjson");
        const pid_t pid = StartGame(data, trace);
        ASSERT_GT(pid, 0);
        const bool finished = WaitForTrace(pid, trace, kFinished);
        if (finished) std::this_thread::sleep_for(gap * 3 * i / (2 * (kKills - 1)));
        Kill(pid);
        ASSERT_TRUE(finished) << "the bot did not finish the level";

        std::vector<std::string> warnings;
        engine::Store store(data, [&](const std::string& w) { warnings.push_back(w); });
        EXPECT_TRUE(warnings.empty()) << warnings.front();
        const int level = store.GetInt("levelNumber", -1);
        EXPECT_TRUE(level == 0 || level == 1) << level;
        sawNext += level == 1;
    }
    // The last kills come well after the write, so the new number must have reached the disk.
    EXPECT_GT(sawNext, 0);
    if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}
