/*
 * Feeds pointer events and button clicks to Input and Button while a recorder is alive, then
 * parses the written file with InputScript and compares the actions. The recorder is not handed
 * the events; it picks them up from the shared static input state, with frame numbers that match
 * Time::frameCount. That state outlives a test, so it is reset afterwards. A second case covers a
 * path that cannot be opened.
 */
#include "engine/input/InputRecorder.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/InputScript.h"
#include "engine/ui/Button.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

using namespace engine;

namespace {

std::string ReadFile(const std::filesystem::path& path) {
    // A file that cannot be opened gives an empty string, which shows up later as a wrong number
    // of actions.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(InputRecorderTest, WritesAScriptThatReadsBackAsWhatWasFed) {
    // The process id keeps test processes running at the same time from writing to one file.
    const auto path = std::filesystem::temp_directory_path() / ("contort-recorder-" + std::to_string(::getpid()) + ".ndjson");
    Input::Reset();
    {
        std::string error;
        // The enclosing block ends the recorder's life before the file is read back below.
        InputRecorder recorder(path.string(), error);
        ASSERT_TRUE(error.empty()) << error;
        auto frame = [](int n) {
            // The count is set before the frame begins, so all that is fed afterwards belongs to
            // frame n.
            Time::frameCount = n;
            Input::BeginFrame();
        };
        frame(2);
        Input::PointerMove(Vector2(5, 5));  // hovering: not part of a script
        frame(3);
        Input::PointerDown(Vector2(360, 300));
        frame(4);
        Input::PointerMove(Vector2(370, 300));
        Input::PointerMove(Vector2(380.5f, 299.25f));  // one move a frame, at the last position
        frame(6);
        Input::PointerMove(Vector2(0.1f, 1e-5f));
        Input::PointerUp(Vector2(0.1f, 1e-5f));
        frame(7);
        Input::PointerUp(Vector2(9, 9));  // not held: nothing to lift
        frame(9);
        Scene scene;
        SceneObject& hud = scene.CreateObject("HUD");
        scene.CreateObject("Next", &hud).AddComponent<Button>();
        ASSERT_TRUE(Button::ClickByPath(scene, "HUD/Next"));
        // Refused (nothing there), yet part of the run: its replay logs the same refusal.
        frame(10);
        // The refusal is expected to log, so stderr is silenced for this one call and then
        // switched back on.
        Log::SetStderr(false);
        EXPECT_FALSE(Button::ClickByPath(scene, "HUD/Gone"));
        Log::SetStderr(true);
    }
    Input::Reset();
    Time::frameCount = 0;
    std::string error;
    auto script = InputScript::Parse(ReadFile(path), path.string(), error);
    ASSERT_TRUE(script) << error;
    const auto& a = script->actions();
    // Down, two moves, up and two clicks remain. The hover in frame 2, the first move of frame 4
    // and the lift in frame 7 leave no action.
    ASSERT_EQ(a.size(), 6u) << ReadFile(path);
    using Kind = InputScript::Kind;
    EXPECT_EQ(a[0].kind, Kind::Down);
    EXPECT_EQ(a[0].frame, 3);
    EXPECT_EQ(a[0].position, Vector2(360, 300));
    EXPECT_EQ(a[1].kind, Kind::Move);
    EXPECT_EQ(a[1].frame, 4);
    EXPECT_EQ(a[1].position, Vector2(380.5f, 299.25f));
    EXPECT_EQ(a[2].kind, Kind::Move);
    EXPECT_EQ(a[2].frame, 6);
    // The shortest text of each coordinate reads back as the very same float.
    EXPECT_EQ(a[2].position, Vector2(0.1f, 1e-5f));
    // The move and the lift share frame 6, and the move must come first, as it was fed.
    EXPECT_EQ(a[3].kind, Kind::Up);
    EXPECT_EQ(a[3].frame, 6);
    EXPECT_EQ(a[4].kind, Kind::Click);
    EXPECT_EQ(a[4].frame, 9);
    EXPECT_EQ(a[4].target, "HUD/Next");
    EXPECT_EQ(a[5].kind, Kind::Click);
    EXPECT_EQ(a[5].frame, 10);
    EXPECT_EQ(a[5].target, "HUD/Gone");
}

TEST(InputRecorderTest, AFileThatCannotBeWrittenIsNamedInTheError) {
    std::string error;
    InputRecorder recorder("/definitely/not/here/run.ndjson", error);
    EXPECT_NE(error.find("/definitely/not/here/run.ndjson"), std::string::npos) << error;
    Input::PointerDown(Vector2(1, 1));  // nothing is listening, nothing breaks
    Input::Reset();
}
