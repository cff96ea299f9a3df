// The game played headless through input scripts, read back through its trace.

#include "ScenarioRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using nlohmann::json;

/// A straight test track for level `id`: a run section from z −5 on, with what `extra` adds.
void WriteTrack(ScenarioRun& run, int id, const std::string& extra, const std::string& kind = "Runner") {
    char name[16];
    std::snprintf(name, sizeof name, "Level%05d", id);
    run.WriteAsset(std::string("LevelConfig/") + name + ".json", R"({"LevelGameplay": ")" + kind + R"("})");
    std::filesystem::remove_all(std::filesystem::path(run.assets) / "Levels" / name);
    run.WriteAsset(std::string("Levels/") + name + "/Section00.json", R"({"name": "Run0", "components": [
        {"type": "RunGameplay", "gameplayId": 0, "runnerStartArrow": {"ref": "Start"}}],
      "children": [{"name": "Start", "position": [0, 0.05, 0]}, )" + extra + "]}");
}

const char* kFloor = R"({"template": "Templates/Floor", "position": [0, -0.5, 100], "scale": [5, 1, 210]})";
const char* kWallAt20 = R"({"template": "Templates/Wall", "position": [0, 1.1, 20], "scale": [5.4, 2.2, 0.6]})";

void UseLevels(ScenarioRun& run, const json& levels) {
    json scene = run.LoadScene();
    for (auto& o : scene["objects"])
        if (o["name"] == "GameManager") o["components"][0]["levels"] = levels;
    run.SaveScene(scene);
}

json Down(int frame) { return {{"frame", frame}, {"action", "down"}, {"x", 360}, {"y", 300}}; }
json Click(int frame, const std::string& target) { return {{"frame", frame}, {"action", "click"}, {"target", target}}; }

int FrameOf(const json& e) { return e.is_null() ? -1 : e["frame"].get<int>(); }

}  // namespace

TEST(GameScenario, FreshStoreStartsAtLevelZeroAndShowsTheSwipeHintOnce) {
    ScenarioRun run;
    run.UseAssetsCopy();
    WriteTrack(run, 1, std::string(kFloor) + ", " + kWallAt20);
    UseLevels(run, {1});
    run.Script({Down(10)});
    ASSERT_EQ(run.Run(200), 0) << run.output;
    EXPECT_EQ(run.Find("store", {{"key", "levelNumber"}})["value"], 0);
    EXPECT_EQ(run.Find("analytics", {{"event", "game_started"}})["level"], "0");
    auto states = run.States();
    ASSERT_GE(states.size(), 3u);
    EXPECT_EQ(states[0], "StartLevelState");
    EXPECT_EQ(states[1], "RunnerState");
    EXPECT_EQ(states[2], "EndLevelState");
    EXPECT_EQ(run.FindAll("hud", {{"element", "tutorialSwipe"}, {"visible", true}}).size(), 1u);
    // The flag is stored when the first input state is left, and the hint goes with it.
    json left = run.Find("state", {{"from", "RunnerState"}});
    json stored = run.Find("store", {{"key", "tutorialWasDisplayed"}});
    EXPECT_EQ(stored["value"], 1);
    EXPECT_EQ(FrameOf(stored), FrameOf(left));
    auto hidden = run.FindAll("hud", {{"element", "tutorialSwipe"}, {"visible", false}});
    EXPECT_EQ(FrameOf(hidden.back()), FrameOf(left));
}

TEST(GameScenario, WallGivesObstacleFallBackAndTheTryAgainPageThreeSecondsLater) {
    ScenarioRun run;
    run.UseAssetsCopy();
    WriteTrack(run, 1, std::string(kFloor) + ", " + kWallAt20);
    UseLevels(run, {1});
    run.Script({Down(10)});
    ASSERT_EQ(run.Run(260), 0) << run.output;
    json finished = run.Find("analytics", {{"event", "game_finished"}});
    ASSERT_FALSE(finished.is_null()) << run.output;
    EXPECT_EQ(finished["level"], "Level 0 Obstacle");
    EXPECT_EQ(finished["completed"], false);
    EXPECT_EQ(finished["score"], 0);
    EXPECT_EQ(FrameOf(run.Find("player", {{"state", "FallingBack"}})), FrameOf(finished));
    json page = run.Find("hud", {{"element", "tryAgainPage"}, {"visible", true}});
    EXPECT_NEAR(page["t"].get<double>() - finished["t"].get<double>(), 3.0, 0.04);
    EXPECT_EQ(FrameOf(run.Find("player", {{"state", "None"}})), FrameOf(page));
}

TEST(GameScenario, AFallThroughAGapEndsInFallingHigh) {
    ScenarioRun run;
    run.UseAssetsCopy();
    WriteTrack(run, 1, R"({"template": "Templates/Floor", "position": [0, -0.5, 5], "scale": [5, 1, 20]},
                          {"template": "Templates/Floor", "position": [0, -0.5, 60], "scale": [5, 1, 60]})");
    UseLevels(run, {1});
    run.Script({Down(10)});
    ASSERT_EQ(run.Run(200), 0) << run.output;
    json falling = run.Find("player", {{"state", "FallingHigh"}});
    ASSERT_FALSE(falling.is_null()) << run.output;
    json finished = run.Find("analytics", {{"event", "game_finished"}});
    EXPECT_EQ(finished["level"], "Level 0 FallingHigh");
    EXPECT_NEAR(finished["t"].get<double>() - falling["t"].get<double>(), 1.0, 0.04);
    EXPECT_FALSE(run.Find("log", {{"text", "Grounded===========>False"}}).is_null());
    // The try-again page follows the fall a tenth of a second after the level ends.
    json page = run.Find("hud", {{"element", "tryAgainPage"}, {"visible", true}});
    ASSERT_FALSE(page.is_null()) << run.output;
    EXPECT_NEAR(page["t"].get<double>() - finished["t"].get<double>(), 0.1, 0.02);
}

TEST(GameScenario, RetryStoresTheSameNumberAndReportsGameStartedAgain) {
    ScenarioRun run;
    run.UseAssetsCopy();
    WriteTrack(run, 1, std::string(kFloor) + ", " + kWallAt20);
    UseLevels(run, {1});
    run.Script({Down(10), {{"frame", 120}, {"action", "up"}}, Click(200, "HUD/TryAgainPage/Retry")});
    ASSERT_EQ(run.Run(230), 0) << run.output;
    auto stores = run.FindAll("store", {{"key", "levelNumber"}});
    ASSERT_EQ(stores.size(), 2u);
    EXPECT_EQ(stores[1]["value"], 0);
    EXPECT_EQ(FrameOf(stores[1]), 200);
    EXPECT_EQ(run.FindAll("analytics", {{"event", "game_started"}}).size(), 2u);
    EXPECT_EQ(run.States().back(), "RunnerState");
    EXPECT_FALSE(run.Find("hud", {{"element", "tryAgainPage"}, {"visible", false}, {"frame", 200}}).is_null());
    // The swipe hint was for the first entry only; the retried level does without it.
    EXPECT_EQ(run.FindAll("hud", {{"element", "tutorialSwipe"}, {"visible", true}}).size(), 1u);
}

TEST(GameScenario, RetryWhileRunningStopsTheRunnerUntilTheNextTouch) {
    ScenarioRun run;
    run.UseAssetsCopy();
    WriteTrack(run, 1, std::string(kFloor) + ", " + kWallAt20);
    UseLevels(run, {1});
    // The finger stays down through the click: only a new touch may start the retried level.
    run.Script({Down(10), Click(30, "HUD/ResetButton")});
    ASSERT_EQ(run.Run(90), 0) << run.output;
    json running = run.Find("player", {{"state", "Running"}});
    EXPECT_EQ(FrameOf(running), 10);
    json last = run.OfType("player").back();
    EXPECT_EQ(last["state"], "Idle") << last.dump();
    EXPECT_EQ(FrameOf(last), 30);
    EXPECT_EQ(run.FindAll("analytics", {{"event", "game_started"}}).size(), 2u);
}

TEST(GameScenario, ARunSectionStartsTheRunnerAtOnceOnlyWhenItSaysSo) {
    for (bool startRunning : {false, true}) {
        SCOPED_TRACE(startRunning);
        ScenarioRun run;
        run.UseAssetsCopy();
        WriteTrack(run, 1, kFloor);
        json section = json::parse(std::ifstream(std::filesystem::path(run.assets) / "Levels/Level00001/Section00.json"));
        section["components"][0]["startRunning"] = startRunning;
        run.WriteAsset("Levels/Level00001/Section00.json", section.dump());
        UseLevels(run, {1});
        ASSERT_EQ(run.Run(60), 0) << run.output;  // no touch at all
        EXPECT_EQ(run.Find("player", {{"state", "Running"}}).is_null(), !startRunning) << run.output;
    }
}

TEST(GameScenario, EnterAndExitVolumesAdvanceTheSectionChainAndOthersDoNot) {
    const struct {
        const char* tag;
        bool advances;
    } cases[] = {{"ExitGameplay", true}, {"EnterGameplay", true}, {"Untagged", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        ScenarioRun run;
        run.UseAssetsCopy();
        WriteTrack(run, 1, std::string(kFloor) + R"(, {"template": "Templates/GameplayTrigger", "tag": ")" + c.tag +
                               R"(", "position": [0, 1, 8], "scale": [6, 3, 1]})");
        run.WriteAsset("Levels/Level00001/Section01.json", R"({"name": "Run1", "components": [
            {"type": "RunGameplay", "gameplayId": 1, "runnerStartArrow": {"ref": "Start"}}],
          "children": [{"name": "Start", "position": [0, 0.05, 40]}]})");
        UseLevels(run, {1});
        run.Script({Down(10)});
        ASSERT_EQ(run.Run(90), 0) << run.output;
        EXPECT_EQ(run.Find("section", {{"gameplayId", 1}}).is_null(), !c.advances) << run.output;
    }
}

TEST(GameScenario, NextLevelWrapsAroundTheLevelList) {
    ScenarioRun run;
    run.UseAssetsCopy();
    for (int id : {3, 12, 7}) WriteTrack(run, id, std::string(kFloor) + ", " + kWallAt20);
    UseLevels(run, {3, 12, 7});
    // A Next button on the try-again page lets the test move on without winning.
    json scene = run.LoadScene();
    for (auto& o : scene["objects"])
        if (o["name"] == "HUD")
            for (auto& page : o["children"])
                if (page["name"] == "TryAgainPage")
                    page["children"].push_back({{"name", "Next"}, {"components", {
                        {{"type", "RectTransform"}, {"sizeDelta", {200, 100}}, {"anchoredPosition", {0, -300}}},
                        {{"type", "Image"}}, {{"type", "Button"}, {"onClick", "GameManager.OnMoveToNextLevel"}}}}});
    run.SaveScene(scene);
    run.SeedStore({{"levelNumber", 2}});
    // Each new level waits for a fresh touch before the runner runs.
    run.Script({Down(10), {{"frame", 150}, {"action", "up"}}, Click(200, "HUD/TryAgainPage/Next"), Down(210),
                {{"frame", 350}, {"action", "up"}}, Click(400, "HUD/TryAgainPage/Next")});
    ASSERT_EQ(run.Run(420), 0) << run.output;
    std::vector<int> stored;
    for (auto& e : run.FindAll("store", {{"key", "levelNumber"}})) stored.push_back(e["value"]);
    EXPECT_EQ(stored, (std::vector<int>{2, 3, 1}));
    std::vector<std::string> started;
    for (auto& e : run.FindAll("analytics", {{"event", "game_started"}})) started.push_back(e["level"]);
    EXPECT_EQ(started, (std::vector<std::string>{"2", "0", "1"}));
}

TEST(GameScenario, HideAndSeekDragWalksThePlayerAndReleaseIdlesIt) {
    ScenarioRun run;
    run.UseAssetsCopy();
    WriteTrack(run, 1, R"({"template": "Templates/Floor", "position": [0, -0.5, 0], "scale": [40, 1, 40]})", "HideNSeek");
    UseLevels(run, {1});
    run.Script({Down(10), {{"frame", 12}, {"action", "move"}, {"x", 460}, {"y", 400}}, {{"frame", 60}, {"action", "up"}}});
    ASSERT_EQ(run.Run(80), 0) << run.output;
    EXPECT_EQ(run.States(), (std::vector<std::string>{"StartLevelState", "HideNSeekState"}));
    json running = run.Find("player", {{"state", "Running"}});
    json idle = run.FindAll("player", {{"state", "Idle"}}).back();
    EXPECT_EQ(FrameOf(running), 10);
    EXPECT_EQ(FrameOf(idle), 60);
}

TEST(GameScenario, TheBotSteersAroundWallsUntilOneBlocksTheWholeTrack) {
    ScenarioRun run;
    run.UseAssetsCopy();
    WriteTrack(run, 1, std::string(kFloor) + R"(,
        {"template": "Templates/Wall", "position": [-1.25, 1.1, 20], "scale": [2.5, 2.2, 0.6]},
        {"template": "Templates/Wall", "position": [1.25, 1.1, 34], "scale": [2.5, 2.2, 0.6]},
        {"template": "Templates/Wall", "position": [0, 1.1, 60], "scale": [5.4, 2.2, 0.6]})");
    UseLevels(run, {1});
    run.extraArgs = {"--autoplay"};
    ASSERT_EQ(run.Run(420), 0) << run.output;
    json finished = run.Find("analytics", {{"event", "game_finished"}});
    ASSERT_FALSE(finished.is_null()) << run.output;
    EXPECT_EQ(finished["level"], "Level 0 Obstacle");
    // The full-width wall at z 60 is reached after about 8.5 s of running, not before.
    EXPECT_GT(finished["t"].get<double>(), 8.0);
    // The bot then presses Retry on the try-again page.
    EXPECT_EQ(run.FindAll("analytics", {{"event", "game_started"}}).size(), 2u);
}

TEST(GameScenario, TheBotWinsEveryShippedRunnerLevel) {
    // Walls, blades (which cut as triggers), a guillotine's hanging blade and gaps: the bot steers
    // round them all, keeps the contortionist's balance and lands in the end zones.
    struct Case {
        int index;  // place in the main scene's list
        int frames;
    };
    for (Case c : {Case{0, 900}, Case{1, 900}, Case{2, 1200}, Case{3, 1300}, Case{4, 1600}}) {
        SCOPED_TRACE("level index " + std::to_string(c.index));
        ScenarioRun run;
        run.SeedStore({{"levelNumber", c.index}});
        run.extraArgs = {"--autoplay"};
        ASSERT_EQ(run.Run(c.frames), 0) << run.output;
        json finished = run.Find("analytics", {{"event", "game_finished"}});
        ASSERT_FALSE(finished.is_null()) << run.output;
        EXPECT_EQ(finished["completed"], true) << finished.dump();
    }
}

TEST(GameScenario, TheShippedListIsMostlyRunnerLevelsWithAnArenaEveryFewLevels) {
    // A gentle start of runner levels, then a hide-and-seek arena now and then: never two in a
    // row, never more than six levels apart, and the runner levels the bulk of the list.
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
    ASSERT_GE(kinds.size(), 30u);
    const auto firstArena = std::find(kinds.begin(), kinds.end(), "HideNSeek");
    ASSERT_NE(firstArena, kinds.end());
    EXPECT_GE(firstArena - kinds.begin(), 5) << "the first levels teach running";
    std::size_t last = static_cast<std::size_t>(firstArena - kinds.begin());
    for (std::size_t i = last + 1; i < kinds.size(); ++i) {
        if (kinds[i] != "HideNSeek") continue;
        EXPECT_GT(i - last, 1u) << "two arenas in a row at " << i;
        EXPECT_LE(i - last, 6u) << "no arena for long before " << i;
        last = i;
    }
    EXPECT_GE(std::count(kinds.begin(), kinds.end(), "Runner"), 24);
}

TEST(GameScenario, ARecordedRunReplaysToTheSameEvents) {
    // The bot wins the first level while its input is recorded; the record, played back as an
    // input script, gives the same run, its clicks on the end page included.
    ScenarioRun played;
    const std::filesystem::path record = played.dir / "record.ndjson";
    played.extraArgs = {"--autoplay", "--record", record.string()};
    ASSERT_EQ(played.Run(900), 0) << played.output;
    ASSERT_FALSE(played.Find("analytics", {{"event", "game_finished"}, {"completed", true}}).is_null());
    std::vector<json> lines;
    std::ifstream in(record);
    for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const json& l) { return l["action"] == "click"; }), 1);

    ScenarioRun replayed;
    replayed.Script(lines);
    ASSERT_EQ(replayed.Run(900), 0) << replayed.output;
    auto withoutLogs = [](const std::vector<json>& events) {
        std::vector<json> kept;
        for (const json& e : events)
            if (e["type"] != "log") kept.push_back(e);
        return kept;
    };
    EXPECT_EQ(withoutLogs(replayed.events), withoutLogs(played.events));
}

TEST(GameScenario, AHumanLikeRunReplaysToTheSameTraceRefusedClicksIncluded) {
    // The human model acts on a sight a few frames old, so it sometimes taps the end page's button
    // again after its first tap has already closed the page: the refusal is logged, and the record
    // keeps that tap too, so the replay logs it again. Whole traces, logs included, must match.
    int refusals = 0;
    for (const char* level : {"2", "9"}) {
        SCOPED_TRACE(std::string("level ") + level);
        ScenarioRun played;
        const std::filesystem::path record = played.dir / "record.ndjson";
        played.extraArgs = {"--autoplay", "human", "--level", level, "--seed", level, "--record", record.string()};
        ASSERT_EQ(played.Run(1800), 0) << played.output;
        std::vector<json> lines;
        std::ifstream in(record);
        for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));

        ScenarioRun replayed;
        replayed.Script(lines);
        replayed.extraArgs = {"--level", level, "--seed", level};
        ASSERT_EQ(replayed.Run(1800), 0) << replayed.output;
        EXPECT_EQ(replayed.events, played.events);
        for (const json& e : played.events)
            if (e["type"] == "log" && e.dump().find("no active button") != std::string::npos) ++refusals;
    }
    EXPECT_GT(refusals, 0) << "neither run tapped too early: the case this test is for did not come up";
}
