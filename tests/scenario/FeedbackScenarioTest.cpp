// What the player hears and sees, read back through the trace: the sound of every event, the
// confetti of a win, the HUD's level counter, progress bar, diamond count and balance meter, and
// the joystick leaving the screen with the runner controls.

#include "ScenarioRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using nlohmann::json;

int FrameOf(const json& e) { return e.is_null() ? -1 : e["frame"].get<int>(); }

/// The clips heard in `frame`, in order.
std::vector<std::string> SoundsAt(const ScenarioRun& run, int frame) {
    std::vector<std::string> clips;
    for (const json& e : run.FindAll("sound", {{"frame", frame}})) clips.push_back(e["clip"]);
    return clips;
}

/// The last `hud` event of `element` at or before `frame`, or null.
json LastHud(const ScenarioRun& run, const std::string& element, int frame) {
    json last;
    for (const json& e : run.FindAll("hud", {{"element", element}}))
        if (e["frame"].get<int>() <= frame) last = e;
    return last;
}

}  // namespace

TEST(FeedbackScenario, AWonLevelCountsFillsSoundsAndCelebrates) {
    ScenarioRun run;
    run.extraArgs = {"--autoplay"};
    ASSERT_EQ(run.Run(900), 0) << run.output;
    json won = run.Find("analytics", {{"event", "game_finished"}, {"completed", true}});
    ASSERT_FALSE(won.is_null()) << run.output;
    const int wonAt = FrameOf(won);
    // The bot presses Next on the level-completed page; what comes after is the next level's.
    json next = run.Find("analytics", {{"event", "game_started"}, {"level", "1"}});
    ASSERT_FALSE(next.is_null()) << run.output;
    const int nextAt = FrameOf(next);

    EXPECT_EQ(run.Find("hud", {{"element", "levelLabel"}})["text"], "Level 1");
    // The bar fills with the distance and never goes back; landing on the end zones fills it.
    double last = -1.0;
    for (const json& e : run.FindAll("hud", {{"element", "progressBar"}}))
        if (e.contains("value") && FrameOf(e) < nextAt) {
            EXPECT_GE(e["value"].get<double>(), last) << e.dump();
            last = e["value"];
        }
    EXPECT_DOUBLE_EQ(last, 1.0);
    EXPECT_LE(FrameOf(run.Find("hud", {{"element", "progressBar"}, {"value", 1.0}})), wonAt);

    // The fanfare and the confetti come with the win; the confetti stops 2 s later.
    EXPECT_EQ(SoundsAt(run, wonAt), std::vector<std::string>{"endLevel"});
    json confetti = run.Find("hud", {{"element", "confetti"}, {"visible", true}});
    EXPECT_EQ(FrameOf(confetti), wonAt);
    json confettiOff = run.Find("hud", {{"element", "confetti"}, {"visible", false}});
    ASSERT_FALSE(confettiOff.is_null());
    EXPECT_NEAR(confettiOff["t"].get<double>() - confetti["t"].get<double>(), 2.0, 0.04);

    // Every diamond is one more on the counter, with the pickup sound in that frame.
    int count = 0;
    for (const json& e : run.FindAll("hud", {{"element", "diamondLabel"}})) {
        if (e["text"] == "0" || FrameOf(e) >= nextAt) continue;
        EXPECT_EQ(e["text"], std::to_string(++count));
        auto heard = SoundsAt(run, FrameOf(e));
        EXPECT_NE(std::find(heard.begin(), heard.end(), "paint"), heard.end()) << e.dump();
    }
    EXPECT_GT(count, 0) << "the bot picked up no diamond";

    // The balance meter is up exactly while the contortionist balances, and the joystick is
    // gone whenever the runner controls are left.
    for (const json& e : run.FindAll("state", {{"to", "BentState"}})) {
        EXPECT_EQ(LastHud(run, "balanceMeter", FrameOf(e))["visible"], true) << e.dump();
        EXPECT_EQ(LastHud(run, "joystick", FrameOf(e))["visible"], false) << e.dump();
    }
    for (const json& e : run.FindAll("state", {{"from", "BentState"}}))
        EXPECT_EQ(LastHud(run, "balanceMeter", FrameOf(e) + 1)["visible"], false) << e.dump();

    // The press is a tick, and the next level counts from 2 with no diamond yet.
    ASSERT_FALSE(SoundsAt(run, nextAt).empty());
    EXPECT_EQ(SoundsAt(run, nextAt).front(), "tick");
    EXPECT_EQ(LastHud(run, "levelLabel", nextAt)["text"], "Level 2");
    EXPECT_EQ(LastHud(run, "diamondLabel", nextAt)["text"], "0");
}

TEST(FeedbackScenario, AHitAndAFallEachHaveTheirSound) {
    struct Case {
        const char* what;
        const char* track;
        const char* reason;
        const char* clip;
    };
    const Case cases[] = {
        {"a wall", R"({"template": "Templates/Floor", "position": [0, -0.5, 100], "scale": [5, 1, 210]},
                      {"template": "Templates/Wall", "position": [0, 1.1, 20], "scale": [5.4, 2.2, 0.6]})",
         "Level 0 Obstacle", "sprayCan"},
        {"a gap", R"({"template": "Templates/Floor", "position": [0, -0.5, 5], "scale": [5, 1, 20]})",
         "Level 0 FallingHigh", "peeling"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScenarioRun run;
        run.UseAssetsCopy();
        run.WriteAsset("LevelConfig/Level00001.json", R"({"LevelGameplay": "Runner"})");
        std::filesystem::remove_all(std::filesystem::path(run.assets) / "Levels/Level00001");
        run.WriteAsset("Levels/Level00001/Section00.json",
                       std::string(R"({"name": "Run0", "components": [{"type": "RunGameplay", "gameplayId": 0,
                         "runnerStartArrow": {"ref": "Start"}}], "children": [{"name": "Start", "position": [0, 0.05, 0]}, )") +
                           c.track + "]}");
        json scene = run.LoadScene();
        for (auto& o : scene["objects"])
            if (o["name"] == "GameManager") o["components"][0]["levels"] = {1};
        run.SaveScene(scene);
        run.Script({{{"frame", 10}, {"action", "down"}, {"x", 360}, {"y", 300}}});
        ASSERT_EQ(run.Run(200), 0) << run.output;
        json finished = run.Find("analytics", {{"event", "game_finished"}});
        ASSERT_FALSE(finished.is_null()) << run.output;
        EXPECT_EQ(finished["level"], c.reason);
        EXPECT_EQ(SoundsAt(run, FrameOf(finished)), std::vector<std::string>{c.clip});
        EXPECT_TRUE(run.FindAll("hud", {{"element", "confetti"}}).empty());
        // Without end zones there is no distance to show.
        EXPECT_EQ(LastHud(run, "progressBar", FrameOf(finished))["visible"], false);
    }
}
