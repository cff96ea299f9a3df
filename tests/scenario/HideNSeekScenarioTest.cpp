// The hide-and-seek level played headless, and the whole level list played round to its start.

#include "ScenarioRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

/// The kind of play ("Runner", "HideNSeek") of each level of the shipped list, in order.
std::vector<std::string> ShippedKinds() {
    const std::filesystem::path assets = CONTORT_DEFAULT_ASSETS;
    const json scene = json::parse(std::ifstream(assets / "Scenes/Main.json"));
    std::vector<std::string> kinds;
    for (const json& o : scene["objects"])
        if (o["name"] == "GameManager")
            for (int id : o["components"][0]["levels"]) {
                char name[40];
                std::snprintf(name, sizeof name, "LevelConfig/Level%05d.json", id);
                kinds.push_back(json::parse(std::ifstream(assets / name)).value("LevelGameplay", ""));
            }
    return kinds;
}

int ArenaIndex() {
    std::vector<std::string> kinds = ShippedKinds();
    for (std::size_t i = 0; i < kinds.size(); ++i)
        if (kinds[i] == "HideNSeek") return static_cast<int>(i);
    return -1;
}

std::vector<std::string> Field(const std::vector<json>& events, const char* field) {
    std::vector<std::string> out;
    for (const json& e : events) out.push_back(e[field].is_string() ? e[field].get<std::string>() : e[field].dump());
    return out;
}

}  // namespace

TEST(HideNSeekScenario, StandingStillIsSeenAndLoses) {
    const int arena = ArenaIndex();
    ASSERT_GE(arena, 0);
    ScenarioRun run;
    run.SeedStore({{"levelNumber", arena}});
    ASSERT_EQ(run.Run(450), 0) << run.output;
    json finished = run.Find("analytics", {{"event", "game_finished"}});
    ASSERT_FALSE(finished.is_null()) << run.output;
    EXPECT_EQ(finished["completed"], false);
    EXPECT_EQ(finished["level"], "Level " + std::to_string(arena) + " Obstacle");
    // Whichever seeker of the patrol it was ("Seeker", "Seeker2").
    bool seen = false;
    for (const json& line : run.FindAll("log"))
        seen = seen || std::regex_match(line.value("text", ""), std::regex("SeekerSight: Seeker[0-9]* saw the player"));
    EXPECT_TRUE(seen) << run.output;
    EXPECT_FALSE(run.Find("hud", {{"element", "tryAgainPage"}, {"visible", true}}).is_null());
    EXPECT_TRUE(run.Find("hud", {{"element", "levelCompletedPage"}, {"visible", true}}).is_null());
}

TEST(HideNSeekScenario, TheBotPlaysEveryLevelInOrderAndNextAfterTheLastStartsTheFirst) {
    const std::size_t levels = ShippedKinds().size();
    ASSERT_GT(levels, 1u);
    ScenarioRun run;
    run.extraArgs = {"--autoplay"};
    // The round takes about 28000 frames; the rest is room for the levels' tuning.
    ASSERT_EQ(run.Run(34000), 0) << run.output;
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < levels; ++i) expected.push_back(std::to_string(i));
    expected.push_back("0");
    std::vector<std::string> started = Field(run.FindAll("analytics", {{"event", "game_started"}}), "level");
    ASSERT_GE(started.size(), expected.size()) << ::testing::PrintToString(started);
    started.resize(expected.size());
    EXPECT_EQ(started, expected);
    std::vector<std::string> completed = Field(run.FindAll("analytics", {{"event", "game_finished"}}), "completed");
    ASSERT_GE(completed.size(), levels);
    completed.resize(levels);
    EXPECT_EQ(completed, std::vector<std::string>(levels, "true"));
    // The stored number goes one past the end, and the start after it plays the first level.
    std::vector<std::string> stored = Field(run.FindAll("store", {{"key", "levelNumber"}}), "value");
    ASSERT_GT(stored.size(), levels);
    EXPECT_EQ(stored[levels], std::to_string(levels));
}

TEST(HideNSeekScenario, TheModelOfAQuickPersonWinsTheGentleFirstLevelsInOrder) {
    // The list grows harder, so a person loses some later levels; the first ones, up to and
    // past the first arena, are won at the first try.
    const int arena = ArenaIndex();
    ASSERT_GT(arena, 0);
    const std::size_t gentle = static_cast<std::size_t>(arena) + 3;
    ScenarioRun run;
    run.extraArgs = {"--autoplay", "human", "--seed", "3"};
    ASSERT_EQ(run.Run(10000), 0) << run.output;
    std::vector<std::string> completed = Field(run.FindAll("analytics", {{"event", "game_finished"}}), "completed");
    ASSERT_GE(completed.size(), gentle);
    completed.resize(gentle);
    EXPECT_EQ(completed, std::vector<std::string>(gentle, "true"));
}
