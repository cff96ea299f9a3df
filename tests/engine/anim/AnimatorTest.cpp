/*
 * Drives the Animator's state machine frame by frame and checks the current state and where the
 * bones end up. Clips are built in memory, a controller is parsed from a JSON graph that finds
 * them by path, and the Animator sits on an object whose children are the bones. Tests set bool
 * parameters, and the next update picks a transition and poses the bones from the new state's
 * clip. Time::deltaTime is set by hand, so every expected pose can be worked out from the keys.
 */
#include "engine/anim/AnimationClip.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

using namespace engine;

namespace {

// The player's graph: falls and the dance are reachable from anywhere; idle and running
// switch between each other and are where the other states return.
const char* kPlayerGraph = R"({
    "parameters": [
        {"name": "idle", "default": true}, {"name": "running"}, {"name": "fallingBack"},
        {"name": "fallingHigh"}, {"name": "dancing"}
    ],
    "defaultState": "Idle",
    "states": [
        {"name": "Idle", "clip": "Anim/Idle"}, {"name": "Running", "clip": "Anim/Run", "speed": 2},
        {"name": "FallingBack", "clip": "Anim/Fall", "loop": false}, {"name": "FallingHigh", "clip": "Anim/Fall"},
        {"name": "Dancing"}
    ],
    "transitions": [
        {"from": "any", "to": "FallingBack", "conditions": [{"parameter": "fallingBack", "value": true}]},
        {"from": "any", "to": "FallingHigh", "conditions": [{"parameter": "fallingHigh", "value": true}]},
        {"from": "any", "to": "Dancing", "conditions": [{"parameter": "dancing", "value": true}]},
        {"from": "Idle", "to": "Running", "conditions": [{"parameter": "running", "value": true}]},
        {"from": "Running", "to": "Idle", "conditions": [{"parameter": "idle", "value": true}]},
        {"from": "FallingBack", "to": "Idle", "conditions": [{"parameter": "idle"}, {"parameter": "fallingBack", "value": false}]},
        {"from": "FallingHigh", "to": "Idle", "conditions": [{"parameter": "idle"}]},
        {"from": "Dancing", "to": "Idle", "conditions": [{"parameter": "idle"}]}
    ]
})";

// Each curve is given as path, position keys, rotation keys and scale keys; a key is a time in
// seconds and three numbers, with rotations as Euler angles in degrees. Empty braces mean that the
// channel has no keys.
std::shared_ptr<AnimationClip> MakeClip(float length, bool loop, std::vector<BoneCurve> curves) {
    auto clip = std::make_shared<AnimationClip>();
    clip->length = length;
    clip->wrap = loop ? AnimationClip::Wrap::Loop : AnimationClip::Wrap::Once;
    clip->curves = std::move(curves);
    return clip;
}

// The scene owns the objects, and the raw pointers only borrow from it. The clips stay in the map
// and are shared with the controller, so a test can still change a clip after the graph has been
// loaded.
struct AnimatorFixture : ::testing::Test {
    Scene scene;
    SceneObject* player = nullptr;
    Transform* hips = nullptr;
    Transform* spine = nullptr;
    Animator* animator = nullptr;
    std::map<std::string, std::shared_ptr<AnimationClip>> clips;

    void SetUp() override {
        Time::Reset();
        // A quarter second is exact in binary, so frames add up to the clip lengths without
        // rounding.
        Time::deltaTime = 0.25f;
        // Hips rise from 1 to 2 over the run cycle while the spine turns 90° about y.
        clips["Anim/Run"] = MakeClip(1.0f, true,
                                     {{"Hips", {{0, {0, 1, 0}}, {1, {0, 2, 0}}}, {}, {}},
                                      {"Hips/Spine", {}, {{0, {0, 0, 0}}, {1, {0, 90, 0}}}, {}}});
        clips["Anim/Idle"] = MakeClip(1.0f, true, {{"Hips", {{0, {0, 1, 0}}}, {}, {}}});
        // Drops the hips from 1 to 0 in half a second and does not loop; both falling states use
        // it.
        clips["Anim/Fall"] = MakeClip(0.5f, false, {{"Hips", {{0, {0, 1, 0}}, {0.5f, {0, 0, 0}}}, {}, {}}});

        player = &scene.CreateObject("Player");
        SceneObject& h = scene.CreateObject("Hips", player);
        SceneObject& s = scene.CreateObject("Spine", &h);
        hips = &h.transform();
        spine = &s.transform();

        std::string error;
        auto controller = AnimatorController::FromJson(
            nlohmann::json::parse(kPlayerGraph), "Player.json", error,
            [this](const std::string& path, std::string& why) {
                // A path that is not in the map gives a null clip and a reason, so a typo in the
                // graph stops SetUp at the assertion below.
                auto it = clips.find(path);
                if (it == clips.end()) why = "no test clip";
                return it == clips.end() ? nullptr : it->second;
            });
        ASSERT_TRUE(controller) << error;
        animator = &player->AddComponent<Animator>();
        // The controller must be in place before RunStarts, which puts the Animator into the
        // default state; tests read that state before they run any frame.
        animator->controller = controller;
        scene.RunStarts();
    }

    // One whole engine frame. The clock is moved by hand at the end, so all steps of a frame see
    // the same time.
    void Frame() {
        scene.RunStarts();
        scene.RunUpdate();
        scene.RunLateUpdate();
        scene.ApplyDestroys();
        Time::time += Time::deltaTime;
    }

    // The parameter writes the player controller makes for each of its states, in its order.
    void SetPlayerState(const std::string& state) {
        using Writes = std::vector<std::pair<const char*, bool>>;
        // Each entry writes only some parameters, and the rest keep their values. Running clears
        // idle, and FallingHigh does not touch it, so after a run the fall cannot slip straight
        // back to Idle. Dancing clears fallingHigh, because the graph lists the transition to
        // FallingHigh from any state ahead of the one to Dancing.
        static const std::map<std::string, Writes> writes = {
            {"Idle", {{"running", false}, {"dancing", false}, {"fallingHigh", false}, {"fallingBack", false}, {"idle", true}}},
            {"Running", {{"idle", false}, {"running", true}}},
            {"FallingToWin", {{"running", false}, {"fallingHigh", true}}},
            {"FallingHigh", {{"running", false}, {"fallingHigh", true}}},
            {"FallingBack", {{"running", false}, {"dancing", false}, {"fallingHigh", false}, {"idle", false}, {"fallingBack", true}}},
            {"Dancing", {{"dancing", true}, {"fallingHigh", false}}},
        };
        // at throws on an unknown state name, so a typo in a test fails loudly instead of writing
        // nothing.
        for (auto& [name, value] : writes.at(state)) animator->SetBool(name, value);
    }
};

TEST_F(AnimatorFixture, StateFollowsThePlayersParameterChanges) {
    EXPECT_EQ(animator->currentStateName(), "Idle");
    // Level start, run, high fall, replay, run, knock-back, replay, run, fall to the end zones,
    // dance, next level, hide-and-seek walking.
    const std::vector<std::pair<std::string, std::string>> table = {
        {"Idle", "Idle"},           {"Running", "Running"},         {"FallingHigh", "FallingHigh"},
        {"Idle", "Idle"},           {"Running", "Running"},         {"FallingBack", "FallingBack"},
        {"Idle", "Idle"},           {"Running", "Running"},         {"FallingToWin", "FallingHigh"},
        {"Dancing", "Dancing"},     {"Idle", "Idle"},               {"Running", "Running"},
        {"Idle", "Idle"},
    };
    for (std::size_t i = 0; i < table.size(); ++i) {
        // The rows build on each other. When Idle follows FallingBack, for example, that one set
        // of writes makes idle true and fallingBack false, which meets both conditions of the way
        // back.
        SetPlayerState(table[i].first);
        Frame();
        EXPECT_EQ(animator->currentStateName(), table[i].second) << "step " << i << " (" << table[i].first << ")";
        Frame();  // no parameter change: the state holds
        EXPECT_EQ(animator->currentStateName(), table[i].second) << "step " << i << ", a frame later";
    }
}

TEST_F(AnimatorFixture, ParametersStartAtTheirDefaultsAndReadBack) {
    // Only idle declares a default in the graph; a parameter without one starts false.
    EXPECT_TRUE(animator->GetBool("idle"));
    EXPECT_FALSE(animator->GetBool("running"));
    animator->SetBool("running", true);
    EXPECT_TRUE(animator->GetBool("running"));
}

TEST_F(AnimatorFixture, ClipMovesTheBonesAndLoops) {
    SetPlayerState("Running");
    Frame();  // enters Running: sampled at its start
    // The frame that enters a state does not advance it: the clip is sampled at 0, so the first
    // key shows exactly.
    EXPECT_TRUE(Math::Equal(hips->localPosition(), Vector3(0, 1, 0)));
    EXPECT_TRUE(Math::Equal(spine->localRotation(), Math::Identity()));
    Frame();  // 0.25 s at state speed 2: half the cycle
    // 0.25 s * 2 = 0.5 s into the 1 s cycle: y is halfway from 1 to 2, and the spine halfway to 90
    // degrees.
    EXPECT_TRUE(Math::Equal(hips->localPosition(), Vector3(0, 1.5f, 0)));
    EXPECT_TRUE(Math::Equal(spine->localRotation(), Math::Euler(0, 45, 0)));
    Frame();
    Frame();  // 1.5 s into a 1 s loop: its middle again
    EXPECT_TRUE(Math::Equal(hips->localPosition(), Vector3(0, 1.5f, 0)));
}

TEST_F(AnimatorFixture, OnceThroughStateHoldsItsLastPose) {
    SetPlayerState("FallingBack");
    // The frames sample 0, 0.25 and 0.5 s, and the last three lie past the end. fallingBack stays
    // true all along, so this also shows that the transition from any state does not keep
    // restarting the state it is already in.
    for (int i = 0; i < 6; ++i) Frame();
    EXPECT_EQ(animator->currentStateName(), "FallingBack");
    EXPECT_TRUE(Math::Equal(hips->localPosition(), Vector3(0, 0, 0)));
}

TEST_F(AnimatorFixture, PlayByNameJumpsToTheStateAndTime) {
    // Running is set first because it clears idle. With idle still at its default of true, the way
    // back from FallingBack would be open and the next frame could leave the state again.
    SetPlayerState("Running");
    Frame();
    // The last argument is a share of the clip, not seconds: 0.5 of the half-second fall is 0.25
    // s.
    animator->Play("FallingBack", 0, 0.5f);
    EXPECT_EQ(animator->currentStateName(), "FallingBack");
    // Both the name and the time change at once, before any update has run.
    EXPECT_FLOAT_EQ(animator->normalizedTime(), 0.5f);
    Frame();  // sampled at the requested time, a quarter second into the half-second fall
    EXPECT_EQ(animator->currentStateName(), "FallingBack");
    // Halfway from 1 down to 0. Had this frame advanced the clip as well, the fall would be over
    // and y would be 0.
    EXPECT_TRUE(Math::Equal(hips->localPosition(), Vector3(0, 0.5f, 0)));
}

TEST_F(AnimatorFixture, UnknownNamesLogOneErrorAndChangeNothing) {
    LogCapture log;
    Log::SetStderr(false);
    animator->SetBool("jumping", true);
    animator->SetBool("jumping", true);
    animator->Play("Flying");
    animator->Play("Flying");
    // Reading an unknown name gives false. The count of one below also covers this call, so it
    // must not log the name again.
    EXPECT_FALSE(animator->GetBool("jumping"));
    Log::SetStderr(true);
    EXPECT_EQ(animator->currentStateName(), "Idle");
    int jumping = 0, flying = 0;
    for (auto& line : log.lines) {
        EXPECT_EQ(line.level, LogLevel::Error);
        // Adds 1 for each line that quotes the name, so the two counts are kept per name and not
        // as one total.
        jumping += line.text.find("\"jumping\"") != std::string::npos;
        flying += line.text.find("\"Flying\"") != std::string::npos;
    }
    EXPECT_EQ(jumping, 1);
    EXPECT_EQ(flying, 1);
}

TEST_F(AnimatorFixture, MissingBoneIsReportedOnceAndTheOthersStillMove) {
    // The controller holds this same clip object, so the new curve takes effect although the graph
    // is already loaded. No "Tail" object exists under Hips.
    clips["Anim/Run"]->curves.push_back({"Hips/Tail", {{0, {0, 0, 0}}}, {}, {}});
    LogCapture log;
    Log::SetStderr(false);
    SetPlayerState("Running");
    Frame();
    Frame();
    Log::SetStderr(true);
    EXPECT_TRUE(Math::Equal(hips->localPosition(), Vector3(0, 1.5f, 0)));
    // Two frames met the missing bone, but only one line was logged.
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(log.ContainsFragment("Hips/Tail"));
}

TEST(AnimatorWithoutController, LogsInsteadOfFailing) {
    Scene scene;
    Animator& a = scene.CreateObject("Lonely").AddComponent<Animator>();
    LogCapture log;
    Log::SetStderr(false);
    // These calls come before RunStarts, so they also cover an Animator that has not been started
    // yet.
    a.SetBool("idle", true);
    a.Play("Idle");
    scene.RunStarts();
    scene.RunUpdate();
    Log::SetStderr(true);
    EXPECT_EQ(a.currentStateName(), "");
    // Two lines for the whole sequence; running further updates must not add one per frame.
    EXPECT_EQ(log.lines.size(), 2u);
}

}  // namespace

// Checks the blend between two states. Both clips hold a single key per channel, so their poses
// never change with time and each measured value depends only on how far the fade has come.
TEST(AnimatorFade, ATransitionWithADurationFadesThePoseItLeavesIntoTheNewState) {
    Time::Reset();
    Time::deltaTime = 0.25f;
    std::map<std::string, std::shared_ptr<AnimationClip>> clips;
    clips["Anim/Low"] = MakeClip(1.0f, true, {{"Hips", {{0, {0, 0, 0}}}, {{0, {0, 0, 0}}}, {}}});
    clips["Anim/High"] = MakeClip(1.0f, true, {{"Hips", {{0, {0, 2, 0}}}, {{0, {0, 90, 0}}}, {}}});
    std::string error;
    auto controller = AnimatorController::FromJson(
        nlohmann::json::parse(R"({
            "parameters": [{"name": "up"}],
            "states": [{"name": "Low", "clip": "Anim/Low"}, {"name": "High", "clip": "Anim/High"}],
            "transitions": [
                {"from": "Low", "to": "High", "duration": 1, "conditions": [{"parameter": "up", "value": true}]},
                {"from": "High", "to": "Low", "conditions": [{"parameter": "up", "value": false}]}
            ]
        })"),
        "Fade.json", error, [&](const std::string& path, std::string&) { return clips.at(path); });
    ASSERT_TRUE(controller) << error;
    Scene scene;
    SceneObject& player = scene.CreateObject("Player");
    Transform& hips = scene.CreateObject("Hips", &player).transform();
    Animator& animator = player.AddComponent<Animator>();
    animator.controller = controller;
    // Only starts and updates are run, so the blended pose has to be complete by the end of
    // RunUpdate.
    auto frame = [&] {
        scene.RunStarts();
        scene.RunUpdate();
    };
    frame();
    EXPECT_TRUE(Math::Equal(hips.localPosition(), Vector3(0, 0, 0)));

    // A quarter of the way each frame of 0.25 s, position and rotation alike, then the new pose.
    animator.SetBool("up", true);
    // The fade takes 1 s, four frames of 0.25 s. The frame that switches already counts as the
    // first step, so y goes 0.5, 1, 1.5 and the turn 22.5, 45, 67.5 degrees, while the state name
    // is High from the start.
    for (float share : {0.25f, 0.5f, 0.75f}) {
        frame();
        EXPECT_EQ(animator.currentStateName(), "High");
        EXPECT_TRUE(Math::Equal(hips.localPosition(), Vector3(0, 2.0f * share, 0))) << share;
        EXPECT_TRUE(Math::Equal(hips.localRotation(), Math::Euler(0, 90.0f * share, 0))) << share;
    }
    // The fourth step completes the fade; the frame after it shows that the blend stops there and
    // does not overshoot.
    frame();
    EXPECT_TRUE(Math::Equal(hips.localPosition(), Vector3(0, 2, 0)));
    frame();
    EXPECT_TRUE(Math::Equal(hips.localPosition(), Vector3(0, 2, 0)));

    // Without a duration the switch is at once; Play jumps at once too, even in the middle of a fade.
    animator.SetBool("up", false);
    frame();
    EXPECT_TRUE(Math::Equal(hips.localPosition(), Vector3(0, 0, 0)));
    animator.SetBool("up", true);
    // Starts a second fade, one step in: 2 * 0.25 = 0.5.
    frame();
    EXPECT_TRUE(Math::Equal(hips.localPosition(), Vector3(0, 0.5f, 0)));
    // High is already the current state, yet Play must still end the fade. If the fade went on,
    // the next frame would show 1 and not 2.
    animator.Play("High");
    frame();
    EXPECT_TRUE(Math::Equal(hips.localPosition(), Vector3(0, 2, 0)));
}
