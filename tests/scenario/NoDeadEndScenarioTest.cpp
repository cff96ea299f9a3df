// No way into a dead end: a fall anywhere in a level's last bent section lands on its end zones, a
// fall onto nothing still ends the level, and a fall's report never outlives its level.

#include "ScenarioRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

int FrameOf(const json& e) { return e.is_null() ? -1 : e["frame"].get<int>(); }
double TimeOf(const json& e) { return e["t"].get<double>(); }

std::vector<json> ReadLines(const std::filesystem::path& path) {
    std::vector<json> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(json::parse(line));
    return lines;
}

/// The recorded input before `frame`, with the finger lifted at `frame` if it was down then.
std::vector<json> LetGoAt(const std::vector<json>& recorded, int frame) {
    std::vector<json> script;
    bool down = false;
    json last;
    for (const json& line : recorded) {
        if (line["frame"].get<int>() >= frame) break;
        const std::string action = line["action"];
        if (action == "down") down = true;
        if (action == "up") down = false;
        if (action != "click") last = line;
        script.push_back(line);
    }
    if (down) script.push_back({{"frame", frame}, {"action", "up"}, {"x", last["x"]}, {"y", last["y"]}});
    return script;
}

/// The recorded input before `frame`; from then on the finger goes down and holds a push to the
/// right, so the balance is lost within about a second wherever in the section that happens.
std::vector<json> PushOffAt(const std::vector<json>& recorded, int frame) {
    std::vector<json> script = LetGoAt(recorded, frame);
    script.push_back({{"frame", frame + 1}, {"action", "down"}, {"x", 360}, {"y", 300}});
    script.push_back({{"frame", frame + 2}, {"action", "move"}, {"x", 420}, {"y", 300}});
    return script;
}

class LastBentSectionFalls : public ::testing::TestWithParam<int> {};

}  // namespace

// The perfect bot plays the level once to show where its last bent section lies; then the finger
// pushes the balance off at ten points through that section, so the contortionist falls all along it (the last
// points arrive first and drop off the end).
TEST_P(LastBentSectionFalls, LandOnTheEndZonesWhereverTheyHappen) {
    const int level = GetParam();
    std::vector<json> recorded;
    int entry = -1;
    int arrival = -1;
    {
        ScenarioRun bot;
        bot.SeedStore({{"levelNumber", level}, {"tutorialWasDisplayed", 1}});
        const auto record = bot.dir / "record.ndjson";
        bot.extraArgs = {"--autoplay", "--record", record.string()};
        ASSERT_EQ(bot.Run(3000), 0) << bot.output;
        json finished = bot.Find("analytics", {{"event", "game_finished"}});
        ASSERT_FALSE(finished.is_null()) << bot.output;
        ASSERT_EQ(finished["completed"], true) << finished.dump();
        for (const json& e : bot.FindAll("state", {{"to", "BentState"}}))
            if (FrameOf(e) < FrameOf(finished)) entry = FrameOf(e);
        arrival = FrameOf(bot.Find("player", {{"state", "FallingToWin"}}));
        ASSERT_GT(entry, 0);
        ASSERT_GT(arrival, entry);
        recorded = ReadLines(record);
    }
    int earliestFall = arrival;
    for (int k = 0; k < 10; ++k) {
        const int letGo = entry + 1 + (arrival - entry) * k / 10;
        SCOPED_TRACE("level " + std::to_string(level) + ", balance pushed off at frame " + std::to_string(letGo));
        ScenarioRun run;
        run.SeedStore({{"levelNumber", level}, {"tutorialWasDisplayed", 1}});
        run.Script(PushOffAt(recorded, letGo));
        ASSERT_EQ(run.Run(letGo + 300), 0) << run.output;
        json fall = run.Find("player", {{"state", "FallingToWin"}});
        ASSERT_FALSE(fall.is_null()) << run.output;
        EXPECT_GE(FrameOf(fall), letGo);
        earliestFall = std::min(earliestFall, FrameOf(fall));
        json finished = run.Find("analytics", {{"event", "game_finished"}});
        ASSERT_FALSE(finished.is_null()) << run.output;
        EXPECT_EQ(finished["completed"], true) << finished.dump();
        EXPECT_LT(TimeOf(finished) - TimeOf(fall), 2.0);
    }
    // The falls really were spread through the section, not all at its end.
    EXPECT_LT(earliestFall, entry + (arrival - entry) / 2);
}

INSTANTIATE_TEST_SUITE_P(EveryRunnerLevel, LastBentSectionFalls, ::testing::Values(0, 1, 2, 3, 4));

TEST(NoDeadEndScenario, AFallOntoNothingEndsTheLevelAsALossWithinTwoSeconds) {
    // The first level without its end zones: the drop off the last bent section lands on nothing.
    ScenarioRun run;
    run.UseAssetsCopy();
    const auto endFile = std::filesystem::path(run.assets) / "Levels/Level00001/Section04.json";
    json end = json::parse(std::ifstream(endFile));
    end["children"] = json::array();
    run.WriteAsset("Levels/Level00001/Section04.json", end.dump(1));
    run.SeedStore({{"tutorialWasDisplayed", 1}});
    run.extraArgs = {"--autoplay"};
    ASSERT_EQ(run.Run(1200), 0) << run.output;
    json fall = run.Find("player", {{"state", "FallingToWin"}});
    ASSERT_FALSE(fall.is_null()) << run.output;
    json finished = run.Find("analytics", {{"event", "game_finished"}});
    ASSERT_FALSE(finished.is_null()) << run.output;
    EXPECT_EQ(finished["level"], "Level 0 FallingHigh");
    EXPECT_LE(TimeOf(finished) - TimeOf(fall), 2.0);
    EXPECT_FALSE(run.Find("log", {{"text", "GameManager: the player fell onto nothing; the level is lost"}}).is_null());
    json page = run.Find("hud", {{"element", "tryAgainPage"}, {"visible", true}});
    ASSERT_FALSE(page.is_null()) << run.output;
    EXPECT_GT(FrameOf(page), FrameOf(finished));
}

TEST(NoDeadEndScenario, AFallsReportDiesWithItsLevelWhenResetIsTapped) {
    // Steer off the side of the track, then tap Reset while the fall is on its way.
    const std::vector<json> offTheEdge = {{{"frame", 5}, {"action", "down"}, {"x", 360}, {"y", 300}},
                                          {{"frame", 6}, {"action", "move"}, {"x", 460}, {"y", 300}}};
    int fallFrame = -1;
    {
        ScenarioRun probe;
        probe.SeedStore({{"tutorialWasDisplayed", 1}});
        probe.Script(offTheEdge);
        ASSERT_EQ(probe.Run(300), 0) << probe.output;
        fallFrame = FrameOf(probe.Find("player", {{"state", "FallingHigh"}}));
        ASSERT_GT(fallFrame, 0) << probe.output;
    }
    ScenarioRun run;
    run.SeedStore({{"tutorialWasDisplayed", 1}});
    std::vector<json> script = offTheEdge;
    script.push_back({{"frame", fallFrame + 6}, {"action", "up"}, {"x", 460}, {"y", 300}});
    script.push_back({{"frame", fallFrame + 10}, {"action", "click"}, {"target", "HUD/ResetButton"}});
    run.Script(script);
    ASSERT_EQ(run.Run(fallFrame + 130), 0) << run.output;
    auto started = run.FindAll("analytics", {{"event", "game_started"}});
    ASSERT_EQ(started.size(), 2u) << run.output;
    EXPECT_EQ(FrameOf(started[1]), fallFrame + 10);
    // The replayed level is not ended by the report of the fall before it.
    EXPECT_TRUE(run.Find("analytics", {{"event", "game_finished"}}).is_null()) << run.output;
    EXPECT_TRUE(run.Find("state", {{"to", "EndLevelState"}}).is_null());
}
