// contort --level N: a designer plays the level just edited, without losing the player's progress.

#include "ScenarioRun.h"

#include <gtest/gtest.h>

using nlohmann::json;

TEST(StartLevelScenario, StartsAtTheChosenLevelAndStoresItOnlyOnceWon) {
    ScenarioRun run;
    // The first level three times over: whatever the levels become, the bot wins it and moves on.
    run.UseAssetsCopy();
    json scene = run.LoadScene();
    scene["objects"][0]["components"][0]["levels"] = {1, 1, 1};
    run.SaveScene(scene);
    run.SeedStore({{"levelNumber", 0}, {"tutorialWasDisplayed", 1}});
    run.extraArgs = {"--level", "2", "--autoplay"};
    ASSERT_EQ(run.Run(2400), 0) << run.output;
    std::vector<json> started = run.FindAll("analytics", {{"event", "game_started"}});
    ASSERT_GE(started.size(), 2u) << run.output;
    EXPECT_EQ(started[0]["level"], "1");  // the second of the list, not the stored first
    json won = run.Find("analytics", {{"event", "game_finished"}, {"completed", true}});
    ASSERT_FALSE(won.is_null()) << run.output;
    // Nothing is stored while the chosen level is played; its win stores it, as a normal start
    // would have, and the next level then goes on as usual.
    std::vector<json> stored = run.FindAll("store", {{"key", "levelNumber"}});
    ASSERT_GE(stored.size(), 2u) << run.output;
    EXPECT_EQ(stored[0]["value"], 1);
    EXPECT_GE(stored[0]["frame"].get<int>(), won["frame"].get<int>());
    EXPECT_EQ(stored[1]["value"], 2);
    EXPECT_EQ(started[1]["level"], "2");
}

TEST(StartLevelScenario, ABadLevelIsOneLineAndNoRun) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"0", "--level: Value 0 not in range"},
        {"x2", "--level: \"x2\" is not a number"},
        {"999", "--level 999: the level list of Scenes/Main has "},
    };
    for (const auto& [value, message] : cases) {
        SCOPED_TRACE(value);
        ScenarioRun run;
        run.extraArgs = {"--level", value};
        EXPECT_EQ(run.Run(10), 2);
        EXPECT_NE(run.output.find("contort: " + message), std::string::npos) << run.output;
        EXPECT_TRUE(run.events.empty()) << run.output;
    }
}
