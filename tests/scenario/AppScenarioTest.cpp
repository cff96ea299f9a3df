#include "ScenarioRun.h"

#include <gtest/gtest.h>

#include <fstream>

TEST(AppScenario, HeadlessRunOfTheMainSceneExitsCleanly) {
    ScenarioRun run;
    EXPECT_EQ(run.Run(30), 0) << run.output;
    EXPECT_NE(run.output.find("ran 30 frames"), std::string::npos) << run.output;
}

TEST(AppScenario, BadInputScriptLineStopsBeforeTheRun) {
    ScenarioRun run;
    {
        std::ofstream out(run.dir / "input.ndjson");
        out << "{\"frame\": 1, \"action\": \"down\", \"x\": 10, \"y\": 10}\n";
        out << "{\"frame\": 2, \"action\": \"jump\"}\n";
    }
    run.extraArgs = {"--input", (run.dir / "input.ndjson").string()};
    EXPECT_EQ(run.Run(10), 2);
    EXPECT_NE(run.output.find("input.ndjson:2"), std::string::npos) << run.output;
}
