/*
 * Checks how animation clips and controllers load from JSON, how curves are evaluated between
 * keys, and how the Animation component plays one clip. Loader tests write small files into a
 * per-test directory and load them by path; a refused file must give no object and an error that
 * names the file and, for bad data, the JSON path. Component tests build a small scene and step it
 * with RunStarts and RunUpdate under a hand-set Time::deltaTime, so playback does not depend on
 * the real clock. The curve tests need neither scene nor file.
 */
#include "engine/anim/Animation.h"
#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

using namespace engine;
namespace fs = std::filesystem;

namespace {

// The process id and test name in the directory name keep test processes that run in parallel from
// overwriting each other's files.
struct TempDir : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("contort-anim-" + std::to_string(::getpid()) + "-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // The stream is a temporary, so the text is flushed and closed before the path is returned.
    // Writing the same name again replaces the file, which the tables below rely on.
    std::string Write(const std::string& name, const std::string& text) {
        fs::path p = dir / name;
        std::ofstream(p) << text;
        return p.string();
    }
};

TEST_F(TempDir, ClipFileLoadsCurvesAndInterpolates) {
    std::string file = Write("Wave.json", R"({"length": 2.0, "loop": false, "curves": [
        {"path": "Arm", "rotation": [[0, 0, 0, 0], [2, 0, 0, 90]], "scale": [[1, 2, 2, 2]]}]})");
    std::string error;
    auto clip = AnimationClip::LoadFromFile(file, error);
    ASSERT_TRUE(clip) << error;
    EXPECT_FLOAT_EQ(clip->length, 2.0f);
    EXPECT_EQ(clip->wrap, AnimationClip::Wrap::Once);
    ASSERT_EQ(clip->curves.size(), 1u);
    EXPECT_EQ(clip->curves[0].path, "Arm");
    // A quarter of the way through a turn of 90 degrees in 2 s: 0.5 / 2 * 90 = 22.5.
    EXPECT_TRUE(Math::Equal(AnimationClip::Evaluate(clip->curves[0].rotation, 0.5f), Vector3(0, 0, 22.5f)));
    // The only scale key is at 1 s, so asking at 0 is before the first key and must give that
    // key's value.
    EXPECT_TRUE(Math::Equal(AnimationClip::Evaluate(clip->curves[0].scale, 0.0f), Vector3(2.0f)));
    // The argument decides here, not the clip's own Once mode: without looping 3 s is held at the
    // length, 2 s; with looping it wraps to 3 - 2 = 1 s.
    EXPECT_FLOAT_EQ(clip->WrapTime(3.0f, false), 2.0f);
    EXPECT_FLOAT_EQ(clip->WrapTime(3.0f, true), 1.0f);
}

TEST_F(TempDir, BadClipDataNamesTheFileAndJsonPath) {
    // Each case pairs bad data with the path the error must give. Indices count from 0, so
    // /curves/1/rotation/1 is the second key of the second curve, which has two numbers where a
    // key needs a time and three values. Keys must not go back in time or lie past the clip's
    // length, and an unknown key such as "curvs" is refused, not ignored.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"length": 1, "curves": [{"path": "A"}, {"path": "B", "rotation": [[0, 0, 0, 0], [0.5, 1]]}]})", "/curves/1/rotation/1"},
        {R"({"length": 1, "curves": [{"path": "A", "position": [[0.5, 0, 0, 0], [0.2, 0, 0, 0]]}]})", "/curves/0/position/1"},
        {R"({"length": -1})", "/length"},
        {R"({"length": 1, "curves": [{"rotation": []}]})", "/curves/0"},
        {R"({"length": 1, "curvs": []})", "/curvs"},
        {R"({"length": 1, "loop": "yes"})", "/loop"},
        {R"({"length": 1, "curves": [{"path": "A", "position": [[2, 0, 0, 0]]}]})", "/curves/0/position/0"},
    };
    for (auto& [text, path] : cases) {
        std::string file = Write("Bad.json", text);
        std::string error;
        EXPECT_FALSE(AnimationClip::LoadFromFile(file, error)) << text;
        // The colon after the path makes the match exact: an error at /curves/0/position would not
        // pass for one at /curves/0.
        EXPECT_NE(error.find(file + ": " + path + ":"), std::string::npos) << error;
    }
    std::string error;
    // A file that cannot be parsed or read has no place inside the JSON to point at, so the
    // message carries just the file and the reason.
    EXPECT_FALSE(AnimationClip::LoadFromFile(Write("Broken.json", "{\"length\": "), error));
    EXPECT_NE(error.find("Broken.json: not valid JSON"), std::string::npos) << error;
    EXPECT_FALSE(AnimationClip::LoadFromFile((dir / "Missing.json").string(), error));
    EXPECT_NE(error.find("Missing.json: cannot be read"), std::string::npos) << error;
}

TEST_F(TempDir, BadControllerDataNamesTheFileAndJsonPath) {
    // Knows one clip path and explains any other through why, which lets a case check that a
    // failed lookup is reported at the state's clip field.
    auto resolve = [](const std::string& path, std::string& why) -> std::shared_ptr<AnimationClip> {
        if (path == "Anim/Run") return std::make_shared<AnimationClip>();
        why = "no asset at \"" + path + "\"";
        return nullptr;
    };
    // A fragment without outer braces, to be spliced into whole objects. It gives Idle index 0 and
    // Run index 1, and declares "running" as the one parameter, so "jumping", "Fly" and "Jump" are
    // unknown names.
    const std::string states = R"("parameters": [{"name": "running"}], "states": [{"name": "Idle"}, {"name": "Run", "clip": "Anim/Run"}])";
    // Names are checked against the declared lists, and types strictly: the number 1 is accepted
    // neither as a condition's value nor as a loop flag. Duplicate state names are reported at the
    // second one, and an empty state list at the list itself.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"{" + states + R"(, "transitions": [{"from": "Idle", "to": "Fly"}]})", "/transitions/0/to"},
        {"{" + states + R"(, "transitions": [{"from": "Jump", "to": "Run"}]})", "/transitions/0/from"},
        {"{" + states + R"(, "transitions": [{"from": "any", "to": "Run"}, {"from": "Idle", "to": "Run", "conditions": [{"parameter": "jumping", "value": true}]}]})",
         "/transitions/1/conditions/0/parameter"},
        {"{" + states + R"(, "transitions": [{"from": "any", "to": "Run", "conditions": [{"parameter": "running", "value": 1}]}]})",
         "/transitions/0/conditions/0/value"},
        {R"({"states": [{"name": "Idle", "clip": "Anim/Missing"}]})", "/states/0/clip"},
        {R"({"states": [{"name": "Idle"}, {"name": "Idle"}]})", "/states/1"},
        {R"({"states": []})", "/states"},
        {R"({"parameters": [{"name": "x", "type": "float"}], "states": [{"name": "Idle"}]})", "/parameters/0/type"},
        {R"({"states": [{"name": "Idle"}], "defaultState": "Run"})", "/defaultState"},
        {"{" + states + R"(, "transitions": [{"from": "Idle", "to": "Run", "duration": -0.1}]})", "/transitions/0/duration"},
        {"{" + states + R"(, "transitions": [{"from": "Idle", "to": "Run", "duration": "soon"}]})", "/transitions/0/duration"},
        // Numbers beyond a float, or beyond a double, are refused where they stand.
        {"{" + states + R"(, "transitions": [{"from": "Idle", "to": "Run", "duration": 1e39}]})", "/transitions/0/duration"},
        {R"({"states": [{"name": "Idle", "speed": -1e39}]})", "/states/0/speed"},
        {R"({"states": [{"name": "Idle", "speed": 1e400}]})", "/states/0/speed"},
        {R"({"states": [{"name": "Idle", "speed": "fast"}]})", "/states/0/speed"},
        {R"({"states": [{"name": "Idle", "loop": 1}]})", "/states/0/loop"},
        {R"({"states": [{"name": 7}]})", "/states/0/name"},
        {R"({"parameters": [{"name": "x", "default": 5555555555555E5555}], "states": [{"name": "Idle"}]})", "/parameters/0/default"},
    };
    for (auto& [text, path] : cases) {
        std::string file = Write("Player.json", text);
        std::string error;
        EXPECT_FALSE(AnimatorController::LoadFromFile(file, error, resolve)) << text;
        EXPECT_NE(error.find(file + ": " + path + ":"), std::string::npos) << error;
    }
    std::string error;
    auto ok = AnimatorController::LoadFromFile(
        Write("Good.json", "{" + states + R"(, "defaultState": "Run", "transitions": [{"from": "any", "to": "Idle"}]})"),
        error, resolve);
    ASSERT_TRUE(ok) << error;
    // State names are turned into indices on loading: Run is the second state, so 1.
    EXPECT_EQ(ok->defaultState, 1);
    EXPECT_TRUE(ok->states[1].clip);
    // "any" has no state of its own and is stored as -1.
    EXPECT_EQ(ok->transitions[0].from, -1);
}

TEST(AnimationComponent, PlaysTheDefaultClipOnceThenStops) {
    Time::Reset();
    // 0.125 and the 0.5 s length are exact in binary, so the summed frame times hit the end
    // exactly and the frame counts below cannot drift through rounding.
    Time::deltaTime = 0.125f;
    Scene scene;
    SceneObject& plane = scene.CreateObject("Plane");
    Transform& quad = scene.CreateObject("Quad", &plane).transform();
    auto clip = std::make_shared<AnimationClip>();
    clip->length = 0.5f;
    clip->wrap = AnimationClip::Wrap::Once;
    // The braces fill path, position, rotation and scale in that order. Only position has keys,
    // moving z from 0 to 4, and "Quad" is looked up below the object that holds the component.
    clip->curves = {{"Quad", {{0, {0, 0, 0}}, {0.5f, {0, 0, 4}}}, {}, {}}};
    Animation& anim = plane.AddComponent<Animation>();
    anim.clip = clip;
    scene.RunStarts();
    scene.RunUpdate();
    // Having a clip is not enough: until Play is called, updates neither start it nor move the
    // target.
    EXPECT_FALSE(anim.isPlaying());
    EXPECT_TRUE(Math::Equal(quad.localPosition(), Vector3(0.0f)));

    ASSERT_TRUE(anim.Play());
    std::vector<bool> playing;
    for (int i = 0; i < 6; ++i) {
        scene.RunUpdate();
        playing.push_back(anim.isPlaying());
    }
    // Frames sample 0, 0.125, 0.25, 0.375 and then the end at 0.5.
    EXPECT_EQ(playing, (std::vector<bool>{true, true, true, true, false, false}));
    // Stopping leaves the last pose in place instead of going back to the first key.
    EXPECT_TRUE(Math::Equal(quad.localPosition(), Vector3(0, 0, 4)));

    ASSERT_TRUE(anim.Play());  // again from the start
    scene.RunUpdate();
    EXPECT_TRUE(anim.isPlaying());
    // The first update after Play samples time 0, so the quad jumps from z = 4 back to 0.
    EXPECT_TRUE(Math::Equal(quad.localPosition(), Vector3(0.0f)));
}

TEST(AnimationComponent, PlayWithoutClipIsLoggedNotFatal) {
    Scene scene;
    Animation& anim = scene.CreateObject("Plane").AddComponent<Animation>();
    LogCapture log;
    // The error is expected, so it is kept off the console while the capture still collects it.
    // The switch is global and must be turned back on.
    Log::SetStderr(false);
    EXPECT_FALSE(anim.Play());
    Log::SetStderr(true);
    EXPECT_FALSE(anim.isPlaying());
    EXPECT_EQ(log.lines.size(), 1u);
}

}  // namespace

// The cubic cases follow the Hermite formula. With flat tangents at a quarter of the span, 3 *
// 0.25² - 2 * 0.25³ = 0.15625. With a leaving slope of 1, the midpoint gains 0.125 * 2 s * 1 =
// 0.25 and becomes 0.75; the factor 2 shows that slopes are per second and must be scaled by the
// key distance. Step changes exactly at the second key, and times past the last key hold its
// value.
TEST(AnimationClipInterpolation, LinearStepAndCubicSplineBetweenKeys) {
    struct Case {
        Interpolation mode;
        float outTangent;  // slope leaving the first key, per second
        float time;
        float expected;
    };
    // Keys 0 at t = 0 and 1 at t = 2.
    const Case cases[] = {
        {Interpolation::Linear, 0, 1.0f, 0.5f},     {Interpolation::Linear, 0, 0.5f, 0.25f},
        {Interpolation::Step, 0, 1.99f, 0.0f},      {Interpolation::Step, 0, 2.0f, 1.0f},
        {Interpolation::CubicSpline, 0, 1.0f, 0.5f}, {Interpolation::CubicSpline, 0, 0.5f, 0.15625f},
        {Interpolation::CubicSpline, 1, 1.0f, 0.75f}, {Interpolation::CubicSpline, 0, 3.0f, 1.0f},
    };
    for (const Case& c : cases) {
        // The first key's value and the other tangents are left at their defaults, which the
        // expected numbers take to be zero.
        std::vector<Vector3Key> keys(2);
        keys[0].time = 0.0f;
        keys[0].outTangent = Vector3(c.outTangent, 0, 0);
        keys[1].time = 2.0f;
        keys[1].value = Vector3(1, 0, 0);
        EXPECT_NEAR(c.expected, AnimationClip::Evaluate(keys, c.time, c.mode).x, 1e-5f)
            << static_cast<int>(c.mode) << " at " << c.time;
    }
    // Rotations: linear is the shortest arc at constant speed, step holds, cubic stays unit length.
    std::vector<QuaternionKey> turns(2);
    // The first key stays at its defaults and serves as no rotation at time 0.
    turns[1].time = 1.0f;
    turns[1].value = Math::AngleAxis(90.0f, Vector3(0, 1, 0));
    EXPECT_TRUE(Math::Equal(Math::AngleAxis(30.0f, Vector3(0, 1, 0)), AnimationClip::Evaluate(turns, 1.0f / 3.0f)));
    EXPECT_TRUE(Math::Equal(Math::Identity(), AnimationClip::Evaluate(turns, 0.9f, Interpolation::Step)));
    // Blending quaternion components does not keep their length, so without normalising this would
    // drift from 1 between the keys.
    EXPECT_NEAR(1.0f, glm::length(AnimationClip::Evaluate(turns, 0.4f, Interpolation::CubicSpline)), 1e-5f);
    // q and -q are the same rotation, but a plain blend towards -q would go the long way round,
    // through 270 degrees. The midpoint must still be 45.
    turns[1].value = -turns[1].value;  // the same rotation written the other way round
    EXPECT_TRUE(Math::Equal(Math::AngleAxis(45.0f, Vector3(0, 1, 0)), AnimationClip::Evaluate(turns, 0.5f)));
}
