/*
 * Exercises the analytics recorder against real files. Each test gets its own temporary directory,
 * sends reports through a recorder opened there, and reads analytics.ndjson back as parsed lines
 * or raw bytes. Warnings come through a callback that stores them in the fixture, so a test can
 * check both what reached the disk and what was complained about. The last test uses the
 * process-wide instance instead, which has to be closed at both ends because its state is shared
 * beyond one test.
 */
#include "engine/analytics/Analytics.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using engine::Analytics;
using nlohmann::json;

// Splits on '\n' only. A last line without a newline is still returned, and a file that cannot be
// opened gives an empty list, so callers assert the count before they index.
std::vector<std::string> ReadLines(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// ReadLines drops the line ends, so a check on the final newline needs the raw bytes.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The report's own fields, without the wall-clock stamp.
json Fields(const std::string& line) {
    // parse throws on malformed text, so a damaged line fails the test here rather than comparing
    // unequal later.
    json event = json::parse(line);
    event.erase("time");
    return event;
}

class AnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "contort-analytics-XXXXXX").string();
        // mkdtemp replaces the X's inside the buffer itself, so the string must be writable and
        // holds the real directory name only after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        file = dir / "analytics.ndjson";
    }
    void TearDown() override { fs::remove_all(dir); }

    // The callback captures the fixture, so the recorder must not outlive the test that opened it.
    std::unique_ptr<Analytics> OpenIn(const fs::path& dataDir) {
        return std::make_unique<Analytics>(dataDir, [this](const std::string& m) { warnings.push_back(m); });
    }

    fs::path dir;
    fs::path file;
    std::vector<std::string> warnings;
};

TEST_F(AnalyticsTest, EachReportIsOneJsonLineInOrder) {
    {
        auto analytics = OpenIn(dir);
        EXPECT_TRUE(analytics->IsRecording());
        analytics->GameStarted("0");
        analytics->GameFinished(true, 0, "Level 0 Success");
        analytics->GameStarted("1");
        analytics->GameFinished(false, 0, "Level 1 Obstacle");
    }
    const auto lines = ReadLines(file);
    ASSERT_EQ(lines.size(), 4u);
    const std::vector<json> expected = {
        {{"event", "game_started"}, {"level", "0"}},
        {{"event", "game_finished"}, {"completed", true}, {"score", 0}, {"level", "Level 0 Success"}},
        {{"event", "game_started"}, {"level", "1"}},
        {{"event", "game_finished"}, {"completed", false}, {"score", 0}, {"level", "Level 1 Obstacle"}},
    };
    const std::regex iso(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z)");
    // Comparing json objects ignores key order, so this loop proves the content of each line but
    // not how it is laid out; the raw prefix checks below cover that.
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        const json event = json::parse(lines[i]);
        ASSERT_TRUE(event.is_object());
        ASSERT_TRUE(event.contains("time"));
        EXPECT_TRUE(std::regex_match(event["time"].get<std::string>(), iso));
        EXPECT_EQ(Fields(lines[i]), expected[i]);
    }
    // Readers that grep the raw file rely on the event name coming first.
    EXPECT_EQ(lines[0].rfind(R"({"event":"game_started","level":"0","time":")", 0), 0u);
    EXPECT_EQ(lines[1].rfind(R"({"event":"game_finished","completed":true,"score":0,"level":"Level 0 Success",)", 0),
              0u);
    EXPECT_TRUE(warnings.empty());
}

TEST_F(AnalyticsTest, ReportsAppendAcrossRunsAndSurviveAKilledProcess) {
    // The temporary recorder is destroyed at the end of this statement, before the fork, so the
    // child opens a file that already holds one report.
    OpenIn(dir)->GameStarted("3");

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The exit codes tell the failures apart: 3 means the recorder warned, 4 means the kill
        // did not happen. _exit keeps the child from running the parent's test cleanup.
        Analytics analytics(dir, [](const std::string&) { _exit(3); });
        analytics.GameFinished(false, 0, "Level 3 Obstacle");
        // SIGKILL allows no destructor and no flush, so the report survives only if GameFinished
        // had already handed it to the system when it returned.
        raise(SIGKILL);
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);

    const auto lines = ReadLines(file);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(Fields(lines[0]), (json{{"event", "game_started"}, {"level", "3"}}));
    EXPECT_EQ(Fields(lines[1]),
              (json{{"event", "game_finished"}, {"completed", false}, {"score", 0}, {"level", "Level 3 Obstacle"}}));
}

TEST_F(AnalyticsTest, TornLastLineDoesNotSwallowTheNextReport) {
    {
        // Leaves a file whose second line was cut off in mid-write, with no newline. The scope
        // closes the stream before the recorder opens the same file.
        std::ofstream out(file, std::ios::binary);
        out << R"({"event":"game_started","level":"0","time":"2025-01-01T00:00:00.000Z"})" << "\n"
            << R"({"event":"game_fin)";
    }
    OpenIn(dir)->GameStarted("1");
    const auto lines = ReadLines(file);
    // Three lines mean the torn one was ended before the new report was added; appending straight
    // after it would give two, the second unreadable.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], R"({"event":"game_fin)");
    EXPECT_EQ(Fields(lines[2]), (json{{"event", "game_started"}, {"level", "1"}}));
    EXPECT_EQ(ReadBytes(file).back(), '\n');
}

TEST_F(AnalyticsTest, ObserverSeesTheFieldsWithoutTheClock) {
    std::vector<json> seen;
    auto analytics = OpenIn(dir);
    analytics->SetObserver([&](const json& event) { seen.push_back(event); });
    analytics->GameStarted("4");
    analytics->GameFinished(false, 0, "Level 4 Obstacle");
    const std::vector<json> expected = {
        {{"event", "game_started"}, {"level", "4"}},
        {{"event", "game_finished"}, {"completed", false}, {"score", 0}, {"level", "Level 4 Obstacle"}},
    };
    // Comparing whole vectors checks count, order and fields together, and would fail if an event
    // carried a "time" field.
    EXPECT_EQ(seen, expected);
}

TEST_F(AnalyticsTest, FolderThatCannotBeMadeWarnsOnceAndDropsReports) {
    // A plain file sits where a parent folder is needed, so creating the data folder fails
    // whatever the user's permissions.
    std::ofstream(dir / "plain-file") << "not a folder";
    int observed = 0;
    auto analytics = OpenIn(dir / "plain-file" / "data");
    analytics->SetObserver([&](const json&) { ++observed; });
    EXPECT_FALSE(analytics->IsRecording());
    analytics->GameStarted("0");
    analytics->GameFinished(true, 0, "Level 0 Success");
    EXPECT_EQ(warnings.size(), 1u);
    // The observer still gets both events although neither is stored.
    EXPECT_EQ(observed, 2);
}

TEST_F(AnalyticsTest, FailingWritesWarnOnceAndDropTheReport) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    // /dev/full can be opened but refuses every write as if the disk were full. That is why
    // IsRecording is still true below and the failure shows only at the first report.
    fs::create_symlink("/dev/full", file);
    int observed = 0;
    auto analytics = OpenIn(dir);
    analytics->SetObserver([&](const json&) { ++observed; });
    EXPECT_TRUE(analytics->IsRecording());
    analytics->GameStarted("0");
    analytics->GameStarted("0");
    analytics->GameFinished(false, 0, "Level 0 Obstacle");
    // Three failed writes give one warning, and it names the event of the first; the game_finished
    // failure adds nothing.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("game_started"), std::string::npos) << warnings[0];
    EXPECT_EQ(observed, 3);
}

TEST_F(AnalyticsTest, LevelTextThatIsNotUtf8IsStillReported) {
    // The bytes ff and fe never occur in valid UTF-8, and the JSON library's default dump throws
    // on such text. Only the completed flag is checked, which leaves open how the level text is
    // written.
    OpenIn(dir)->GameFinished(false, 0, "Level \xff\xfe");
    const auto lines = ReadLines(file);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Fields(lines[0])["completed"], false);
    EXPECT_TRUE(warnings.empty());
}

TEST_F(AnalyticsTest, ProcessWideReportsGoToTheOpenedFolder) {
    // Another test in the same process may have left the shared instance open, so start from a
    // known closed state.
    Analytics::Close();
    EXPECT_FALSE(Analytics::Instance().IsRecording());
    Analytics::Instance().GameStarted("9");  // no file yet: nothing recorded, nothing thrown

    Analytics& opened = Analytics::Open(dir);
    EXPECT_EQ(&opened, &Analytics::Instance());
    Analytics::Instance().GameStarted("0");
    // Close before TearDown removes the folder, so that later tests do not inherit a recorder
    // bound to it.
    Analytics::Close();

    const auto lines = ReadLines(file);
    // A single line shows that the level "9" report, sent while closed, was dropped and not held
    // back for the next Open.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Fields(lines[0]), (json{{"event", "game_started"}, {"level", "0"}}));
}

}  // namespace
