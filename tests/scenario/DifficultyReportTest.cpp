// The difficulty report's table and targets, on made-up results (the real ones take minutes to play).

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Builds made-up result files, runs the report executable on them through a shell, and checks its
// exit status and printed text. Level writes the runs of one level, and a case joins several of
// these blocks into a curve. RunReport saves that text, runs the program and returns what it
// printed along with how it ended, so the test depends only on the program's command line and
// output.
struct Report {
    int exitCode = -1;
    std::string output;
};

/// Runs the report on `results` (one run a line) in a folder of this process's own.
Report RunReport(const std::string& results, const std::string& options = "--check") {
    // The process id keeps test processes running at the same time apart, while calls within one
    // process reuse the folder one after another.
    const fs::path dir = fs::temp_directory_path() / ("contort-difficulty-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // command reads it.
    std::ofstream(dir / "results") << results;
    // Quotes keep paths with spaces whole; the options stay unquoted so that an empty string adds
    // no argument. Error output joins the same pipe, so messages on either stream can be matched.
    const std::string cmd = std::string("'") + DIFFICULTY_REPORT_EXE + "' '" + (dir / "results").string() + "' " + options + " 2>&1";
    Report r;
    FILE* pipe = popen(cmd.c_str(), "r");
    std::array<char, 4096> buf;
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), pipe)) r.output.append(buf.data(), n);
    // This yields a wait status, not an exit code; a program ended by a signal becomes -1 below.
    const int status = pclose(pipe);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    fs::remove_all(dir);
    return r;
}

/// `wins` of 10 human runs of level `index` won (in 20 s, the others lost in 10 s) and one idle run.
std::string Level(int index, int wins, const char* idle = "lost") {
    std::string out;
    // Wins take 21, 22, 20, 21... seconds, so six of them average 126 / 6 = 21.0, the time the
    // table shows; counting the four 10 s losses would give 16.6.
    for (int s = 1; s <= 10; ++s)
        out += "human " + std::to_string(index) + " " + std::to_string(index + 1) + " Runner " + std::to_string(s) +
               (s <= wins ? " won 2" + std::to_string(s % 3) : " lost 10") + "\n";
    return out + "idle " + std::to_string(index) + " " + std::to_string(index + 1) + " Runner 1 " + idle + " 90\n";
}

}  // namespace

TEST(DifficultyReport, ATableOfTheCurveAndItsMissedTargets) {
    struct Case {
        const char* what;
        std::string results;
        int exitCode;
        std::vector<std::string> lines;  ///< Each must be in the output.
    };
    const std::vector<Case> cases = {
        {"a gentle curve", Level(0, 10) + Level(1, 8) + Level(2, 6), 0,
         {"1      1      Runner          21.0      100%  lost", "3      3      Runner          21.0       60%",
          "targets: all met"}},
        {"an easy start that is not easy enough", Level(0, 8) + Level(1, 8), 1,
         {"target missed: level 1 is won 80% of the time (at least 90%)"}},
        {"a wall after an easy level, and a level nobody wins",
         Level(0, 10) + Level(1, 7) + Level(2, 7) + Level(3, 2), 1,
         {"target missed: level 2 is 30% harder than level 1 (at most 20%)", "target missed: level 4 is won 20% of the time",
          "target missed: level 4 is 50% harder than level 3"}},
        {"a level won by doing nothing", Level(0, 10) + Level(1, 10, "won"), 1,
         {"target missed: level 2 is won by a player who does nothing"}},
        {"a level that never ends for a player who does nothing", Level(0, 10) + Level(1, 9, "unfinished"), 1,
         {"target missed: level 2 never ends for a player who does nothing"}},
        {"exactly twenty points down is still gentle", Level(0, 10) + Level(1, 8), 0, {"targets: all met"}},
        {"a results line that does not parse", Level(0, 10) + "human 1 2 Runner 1 maybe 3\n", 2,
         {"results:12: expected \"PLAYER INDEX ID KIND SEED RESULT SECONDS\", got \"human 1 2 Runner 1 maybe 3\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Report r = RunReport(c.results);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
        // Only the listed fragments are searched for, so extra output passes unnoticed.
        for (const std::string& line : c.lines) EXPECT_NE(r.output.find(line), std::string::npos) << "no \"" << line << "\" in:\n" << r.output;
    }
    // Without --check a missed target is reported, not failed.
    EXPECT_EQ(RunReport(Level(0, 5), "").exitCode, 0);
}
