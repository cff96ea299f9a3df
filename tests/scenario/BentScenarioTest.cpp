// Bent sections played headless: the first level's own script, that script cut short, and the
// scripts that win each of the other runner levels.

#include "ScenarioRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using nlohmann::json;

const std::filesystem::path kHere = std::filesystem::path(CONTORT_TESTS_DIR) / "scenario";

std::vector<json> ReadScript(const std::filesystem::path& path) {
    std::vector<json> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(json::parse(line));
    return lines;
}

std::vector<json> FirstLevelScript() { return ReadScript(kHere / "../../assets/Input/FirstLevel.ndjson"); }

int FrameOf(const json& e) { return e.is_null() ? -1 : e["frame"].get<int>(); }
double TimeOf(const json& e) { return e["t"].get<double>(); }

/// Frames of the state changes into `to`.
std::vector<int> Entries(const ScenarioRun& run, const std::string& to) {
    std::vector<int> frames;
    for (const json& e : run.FindAll("state", {{"to", to}})) frames.push_back(FrameOf(e));
    return frames;
}

}  // namespace

TEST(BentScenario, HoldingTheBalanceHandsOverToTheNextRunSectionInTheSameFrame) {
    ScenarioRun run;
    run.Script(FirstLevelScript());
    ASSERT_EQ(run.Run(500), 0) << run.output;
    json bent = run.Find("section", {{"gameplayId", 1}, {"kind", "BentGameplay"}});
    ASSERT_FALSE(bent.is_null()) << run.output;
    // Entering the volume: the runner disappears and the bent controls take over at once.
    EXPECT_EQ(FrameOf(run.Find("state", {{"from", "RunnerState"}, {"to", "BentState"}})), FrameOf(bent));
    EXPECT_EQ(FrameOf(run.Find("player", {{"state", "None"}})), FrameOf(bent));
    // 12 units between the markers at 2.5 units/s.
    json handover = run.Find("state", {{"from", "BentState"}, {"to", "RunnerState"}});
    ASSERT_FALSE(handover.is_null()) << run.output;
    EXPECT_NEAR(TimeOf(handover) - TimeOf(bent), 12.0 / 2.5, 0.04);
    EXPECT_EQ(FrameOf(run.Find("section", {{"gameplayId", 2}, {"kind", "RunGameplay"}})), FrameOf(handover));
    // The run section after a bent one starts running: the runner is back, running, that frame.
    auto running = run.FindAll("player", {{"state", "Running"}});
    ASSERT_GE(running.size(), 2u);
    EXPECT_EQ(FrameOf(running[1]), FrameOf(handover));
    EXPECT_TRUE(run.Find("analytics", {{"event", "game_finished"}}).is_null());
}

TEST(BentScenario, LettingGoMakesTheContortionistFallAndTheLevelEndsInBentFalling) {
    ScenarioRun run;
    // The first level's script up to the bent section, then the finger stays where it went down.
    std::vector<json> script;
    for (const json& line : FirstLevelScript())
        if (line["frame"].get<int>() < 240) script.push_back(line);
    run.Script(script);
    ASSERT_EQ(run.Run(480), 0) << run.output;
    json bent = run.Find("state", {{"to", "BentState"}});
    ASSERT_FALSE(bent.is_null()) << run.output;
    json falling = run.Find("player", {{"state", "FallingHigh"}});
    ASSERT_FALSE(falling.is_null()) << run.output;
    // Left alone the balance climbs from 0.905 at 1/(5 × 8.5 s) per second: past 1 after 4 s, or
    // cut sooner by the blade over the body's rising side once the rise passes 0.04 (1.7 s).
    const double fell = TimeOf(falling) - TimeOf(bent);
    EXPECT_LE(fell, 0.095 * 5 * 8.5 + 0.1);
    EXPECT_GE(fell, 0.04 * 5 * 8.5 - 0.1);
    json finished = run.Find("analytics", {{"event", "game_finished"}});
    ASSERT_FALSE(finished.is_null()) << run.output;
    EXPECT_EQ(finished["level"], "Level 0 BentFalling");
    EXPECT_EQ(finished["completed"], false);
    EXPECT_NEAR(TimeOf(finished) - TimeOf(falling), 1.0, 0.04);
    json page = run.Find("hud", {{"element", "tryAgainPage"}, {"visible", true}});
    ASSERT_FALSE(page.is_null()) << run.output;
    EXPECT_NEAR(TimeOf(page) - TimeOf(finished), 0.1, 0.04);
    EXPECT_TRUE(run.Find("state", {{"from", "BentState"}, {"to", "RunnerState"}}).is_null());
}

TEST(BentScenario, TheLastBentSectionDropsThePlayerIntoTheEndZonesAndTheLevelIsWon) {
    ScenarioRun run;
    run.Script(FirstLevelScript());
    ASSERT_EQ(run.Run(1000), 0) << run.output;
    auto bents = Entries(run, "BentState");
    ASSERT_EQ(bents.size(), 2u) << run.output;
    json toWin = run.Find("player", {{"state", "FallingToWin"}});
    ASSERT_FALSE(toWin.is_null()) << run.output;
    // The last bent section is 14 units long.
    EXPECT_NEAR(TimeOf(toWin) - TimeOf(run.FindAll("state", {{"to", "BentState"}})[1]), 14.0 / 2.5, 0.04);
    json dancing = run.Find("player", {{"state", "Dancing"}});
    ASSERT_FALSE(dancing.is_null()) << run.output;
    EXPECT_GT(FrameOf(dancing), FrameOf(toWin));
    EXPECT_EQ(FrameOf(run.Find("section", {{"kind", "EndLevelGameplay"}})), FrameOf(dancing));
    json finished = run.Find("analytics", {{"event", "game_finished"}});
    ASSERT_FALSE(finished.is_null()) << run.output;
    EXPECT_EQ(finished["completed"], true);
    EXPECT_EQ(finished["level"], "Level 0 Success");
    EXPECT_EQ(FrameOf(finished), FrameOf(dancing));
    EXPECT_EQ(FrameOf(run.Find("state", {{"from", "BentState"}, {"to", "EndLevelState"}})), FrameOf(dancing));
    json page = run.Find("hud", {{"element", "levelCompletedPage"}, {"visible", true}});
    ASSERT_FALSE(page.is_null()) << run.output;
    EXPECT_NEAR(TimeOf(page) - TimeOf(finished), 2.0, 0.04);
    EXPECT_TRUE(run.Find("player", {{"state", "FallingHigh"}}).is_null());
    // Next (clicked by the script) plays the second level and stores its number.
    json stored = run.Find("store", {{"key", "levelNumber"}, {"value", 1}});
    ASSERT_FALSE(stored.is_null()) << run.output;
    EXPECT_GT(FrameOf(stored), FrameOf(page));
    json started = run.Find("analytics", {{"event", "game_started"}, {"level", "1"}});
    EXPECT_EQ(FrameOf(started), FrameOf(stored));
    auto firstSections = run.FindAll("section", {{"gameplayId", 0}, {"kind", "RunGameplay"}});
    ASSERT_EQ(firstSections.size(), 2u);
    EXPECT_EQ(FrameOf(firstSections[1]), FrameOf(stored));
}

TEST(BentScenario, EveryOtherRunnerLevelIsWonByItsScriptAndLostWithoutSteering) {
    struct Case {
        int level;          // file number
        int index;          // its place in the main scene's list
        std::size_t bents;  // bent sections in it
        int frames;
    };
    for (Case c : {Case{2, 1, 2, 900}, Case{4, 2, 2, 1200}, Case{5, 3, 3, 1300}, Case{6, 4, 2, 1600}}) {
        char name[32];
        std::snprintf(name, sizeof name, "Level%05d.ndjson", c.level);
        SCOPED_TRACE(name);
        {
            ScenarioRun run;
            run.SeedStore({{"levelNumber", c.index}});
            run.Script(ReadScript(kHere / "scripts" / name));
            ASSERT_EQ(run.Run(c.frames), 0) << run.output;
            EXPECT_EQ(Entries(run, "BentState").size(), c.bents);
            EXPECT_EQ(Entries(run, "RunnerState").size(), c.bents);  // the start, and after each bent section but the last
            json finished = run.Find("analytics", {{"event", "game_finished"}});
            ASSERT_FALSE(finished.is_null()) << run.output;
            EXPECT_EQ(finished["completed"], true) << finished.dump();
        }
        {
            ScenarioRun run;
            run.SeedStore({{"levelNumber", c.index}});
            run.Script({{{"frame", 5}, {"action", "down"}, {"x", 360}, {"y", 300}}});
            ASSERT_EQ(run.Run(400), 0) << run.output;
            json finished = run.Find("analytics", {{"event", "game_finished"}});
            ASSERT_FALSE(finished.is_null()) << run.output;
            EXPECT_EQ(finished["completed"], false);
            EXPECT_TRUE(run.Find("state", {{"to", "BentState"}}).is_null());
        }
    }
}
