#include "scenario/ScenarioRun.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

using nlohmann::json;

TEST(HumanBotScenario, TheHumanModelWinsTheFirstLevelAndSaysSo) {
    ScenarioRun run;
    run.extraArgs = {"--autoplay", "human", "--seed", "3"};
    ASSERT_EQ(run.Run(900), 0) << run.output;
    json finished = run.Find("analytics", {{"event", "game_finished"}});
    ASSERT_FALSE(finished.is_null()) << run.output;
    EXPECT_EQ(finished["completed"], true) << finished.dump();
    // The result line gives the frame at which the trace shows the level's end.
    json end = run.Find("state", {{"to", "EndLevelState"}});
    std::smatch line;
    ASSERT_TRUE(std::regex_search(run.output, line, std::regex("level 1 \\(id 1\\): won at frame ([0-9]+)\\n")))
        << run.output;
    EXPECT_EQ(std::stoi(line[1]), end["frame"].get<int>());
}

TEST(HumanBotScenario, APlayerWhoOnlyTapsToStartLosesTheFirstLevel) {
    ScenarioRun run;
    run.Script({{{"frame", 10}, {"action", "down"}, {"x", 360}, {"y", 300}},
                {{"frame", 12}, {"action", "up"}, {"x", 360}, {"y", 300}}});
    // Straight on, the runner meets a wall across its middle or falls in the first bent section.
    ASSERT_EQ(run.Run(450), 0) << run.output;
    json finished = run.Find("analytics", {{"event", "game_finished"}});
    ASSERT_FALSE(finished.is_null()) << run.output;
    EXPECT_EQ(finished["completed"], false) << finished.dump();
}
