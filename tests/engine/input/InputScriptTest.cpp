/*
 * Checks the input script reader from both ends: which texts and files it refuses, with the exact
 * place named in the message, and what an accepted script does to Input as frames go by. Parse
 * works on text and Load on a path; both return null and fill the error string on failure. The
 * playback tests drive Apply between Input::BeginFrame and Input::EndFeed, and read touches and
 * buttons only after that.
 */
#include "engine/input/InputScript.h"

#include "engine/input/Input.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Input is static and shared by the whole process, so it is reset on both sides of each test: a
// finger left down by one would otherwise be seen by the next.
class InputScriptTest : public ::testing::Test {
protected:
    void SetUp() override { Input::Reset(); }
    void TearDown() override { Input::Reset(); }

    /// One frame of the loop's input step with the script as its source.
    static void Frame(InputScript& script, int frame) {
        // The order matters: the frame is opened first, then the script feeds its actions into it,
        // and EndFeed closes the feed before anything is read.
        Input::BeginFrame();
        script.Apply(frame);
        Input::EndFeed();
    }
};

struct BadScript {
    std::string text;
    const char* error;  // expected start of the message, after "run.ndjson:"
};

TEST_F(InputScriptTest, BadLinesNameTheFileAndTheLine) {
    // A valid opening line for the cases whose error lies further down. Its frame 5 is what makes
    // a following frame 4 go backwards.
    const std::string down = R"({"frame": 5, "action": "down", "x": 1, "y": 2})";
    // Each text breaks one rule, or two where it matters which is reported: a "move" with a target
    // but no finger down is told about the finger, not the key. Blank lines count towards the line
    // number, also with \r\n endings. 1e300 is a readable number out of range, while 1e400 is
    // refused as JSON.
    const std::vector<BadScript> cases = {
        {"not json", "1: not valid JSON"},
        {"\n[1, 2]", "2: expected a JSON object"},
        {R"({"frame": 1, "action": "tap", "x": 1, "y": 1})", "1: unknown action \"tap\""},
        {R"({"frame": 1, "action": 3})", "1: \"action\" must be a string"},
        {R"({"frame": 1})", "1: \"action\" is missing"},
        {R"({"action": "down", "x": 1, "y": 1})", "1: \"frame\" is missing"},
        {R"({"frame": -1, "action": "down", "x": 1, "y": 1})", "1: \"frame\" must be between 0"},
        {R"({"frame": 1.5, "action": "down", "x": 1, "y": 1})", "1: \"frame\" must be a whole number"},
        {R"({"frame": "3", "action": "down", "x": 1, "y": 1})", "1: \"frame\" must be a whole number"},
        {down + "\n\n" + R"({"frame": 4, "action": "move", "x": 1, "y": 1})", "3: frame 4 comes after frame 5"},
        {R"({"frame": 1, "action": "move", "x": 1, "y": 1})", "1: \"move\" without a finger down"},
        {down + "\n" + R"({"frame": 6, "action": "up"})" + "\n" + R"({"frame": 7, "action": "up"})",
         "3: \"up\" without a finger down"},
        {R"({"frame": 1, "action": "down", "y": 1})", "1: \"x\" is missing"},
        {R"({"frame": 1, "action": "down", "x": 1, "y": "2"})", "1: \"y\" must be a number"},
        {R"({"frame": 1, "action": "down", "x": null, "y": 2})", "1: \"x\" must be a number"},
        {down + "\n" + down, "2: \"down\" while the finger is already down (since line 1)"},
        {R"({"frame": 1, "action": "click"})", "1: \"target\" is missing"},
        {R"({"frame": 1, "action": "click", "target": ""})", "1: \"target\" must be the path of a button"},
        {R"({"frame": 1, "action": "down", "x": 1, "y": 1, "z": 0})", "1: unknown key \"z\""},
        {R"({"frame": 1, "action": "click", "target": "HUD/Retry", "x": 1})", "1: unknown key \"x\" for \"click\""},
        {R"({"frame": 1, "action": "move", "target": "HUD/Retry"})", "1: \"move\" without a finger down"},
        {down + "\n" + R"({"frame": 6, "action": "up", "x": 1})", "2: \"y\" is missing"},
        {down + "\n" + R"({"frame": 6, "action": "up", "target": "HUD/Retry"})", "2: unknown key \"target\" for \"up\""},
        {down + "\r\n \t\r\n" + "not json", "3: not valid JSON"},
        {R"({"frame": 1, "action": "down", "x": 1e300, "y": 1})", "1: \"x\" must be between -1e9 and 1e9 px"},
        {R"({"frame": 1, "action": "down", "x": 1e400, "y": 1})", "1: not valid JSON"},
    };
    for (const BadScript& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        // The name passed here only has to lead the message; the text itself is handed over
        // directly.
        auto script = InputScript::Parse(c.text, "run.ndjson", error);
        EXPECT_EQ(script, nullptr);
        // Finding the text at position 0 makes this a test of how the message starts, so a case
        // may leave out the tail, such as the upper bound after "must be between 0".
        EXPECT_EQ(error.rfind(std::string("run.ndjson:") + c.error, 0), 0u) << error;
    }
}

TEST_F(InputScriptTest, LoadNamesTheFile) {
    std::string error;
    EXPECT_EQ(InputScript::Load("/nonexistent/dir/input.ndjson", error), nullptr);
    // No line number here, since no line was ever reached.
    EXPECT_EQ(error, "/nonexistent/dir/input.ndjson: cannot be read");

    const std::string path = ::testing::TempDir() + "contort_bad_input_" + std::to_string(::getpid()) + ".ndjson";
    {
        // The inner block closes the stream, so both lines are in the file before Load opens it.
        std::ofstream out(path);
        out << R"({"frame": 0, "action": "down", "x": 1, "y": 1})" << "\n"
            << R"({"frame": 2, "action": "wiggle"})" << "\n";
    }
    // The error string still holds the message of the first Load, so the exact comparison below
    // also shows that it is replaced, not added to.
    EXPECT_EQ(InputScript::Load(path, error), nullptr);
    EXPECT_EQ(error, path + ":2: unknown action \"wiggle\" (expected down, move, up or click)");
    std::remove(path.c_str());
}

// A device or a file beyond the limit is refused before it is read, so a run never stalls on it.
TEST_F(InputScriptTest, LoadRefusesWhatIsNotAScriptFile) {
    const std::filesystem::path dir =
        std::filesystem::path(::testing::TempDir()) / ("contort_input_limits_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto big = dir / "big.ndjson";
    // The content is a valid action, so only the size can be the reason for refusing this file.
    std::ofstream(big) << R"({"frame": 0, "action": "down", "x": 1, "y": 1})";
    std::filesystem::resize_file(big, InputScript::kMaxBytes + 1);  // sparse: costs no disk
    const auto atLimit = dir / "at-limit.ndjson";
    std::ofstream(atLimit) << R"({"frame": 0, "action": "down", "x": 1, "y": 1})" << "\n";
    std::filesystem::resize_file(atLimit, InputScript::kMaxBytes);  // the rest is NUL bytes: a bad line, read whole
    const struct {
        std::string path;
        std::string error;
    } cases[] = {
        {"/dev/zero", "/dev/zero: not a regular file"},
        {dir.string(), dir.string() + ": not a regular file"},
        {big.string(), big.string() + ": larger than the 16 MiB an input script may hold"},
        {atLimit.string(), atLimit.string() + ":2: not valid JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        // EXPECT rather than ASSERT lets the loop run on after a failure and still reach the
        // removal of the directory.
        EXPECT_EQ(InputScript::Load(c.path, error), nullptr);
        EXPECT_EQ(error, c.error);
    }
    std::filesystem::remove_all(dir);
}

TEST_F(InputScriptTest, HeldFingerStaysDownBetweenDownAndUp) {
    std::string error;
    auto script = InputScript::Parse("\r\n"
                                     R"({"frame": 1, "action": "down", "x": 360, "y": 300})" "\r\n"
                                     R"({"frame": 3, "action": "move", "x": 400, "y": 300})" "\n"
                                     "   \n"
                                     R"({"frame": 5, "action": "up"})" "\n",
                                     "input.ndjson", error);
    ASSERT_NE(script, nullptr) << error;
    ASSERT_EQ(script->actions().size(), 3u);
    EXPECT_EQ(script->actions()[2].line, 5);

    struct Expect {
        int touches;
        TouchPhase phase;
        Vector2 position;
        bool held;
    };
    // The index is the frame number. Frames 2 and 4 have no action, so the finger stays held as
    // Stationary at its last position. In rows with no touches, phase and position are fillers
    // that are not compared.
    const std::vector<Expect> frames = {
        {0, TouchPhase::Canceled, {0, 0}, false},
        {1, TouchPhase::Began, {360, 300}, true},
        {1, TouchPhase::Stationary, {360, 300}, true},
        {1, TouchPhase::Moved, {400, 300}, true},
        {1, TouchPhase::Stationary, {400, 300}, true},
        {1, TouchPhase::Ended, {400, 300}, false},  // "up" without x, y lifts where the finger is
        {0, TouchPhase::Canceled, {0, 0}, false},
    };
    for (int f = 0; f < static_cast<int>(frames.size()); ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        Frame(*script, f);
        // ASSERT, because GetTouch(0) below relies on the touch being there.
        ASSERT_EQ(Input::touchCount(), frames[f].touches);
        EXPECT_EQ(Input::GetPointerButton(0), frames[f].held);
        if (frames[f].touches) {
            EXPECT_EQ(Input::GetTouch(0).phase, frames[f].phase);
            EXPECT_EQ(Input::GetTouch(0).position, frames[f].position);
        }
    }
    EXPECT_TRUE(script->finished());
}

TEST_F(InputScriptTest, ActionsOfSkippedFramesAreStillApplied) {
    std::string error;
    // Both actions are due in frame 2, which this test never plays.
    auto script = InputScript::Parse(R"({"frame": 2, "action": "down", "x": 10, "y": 20})" "\n"
                                     R"({"frame": 2, "action": "up", "x": 12, "y": 20})" "\n",
                                     "s", error);
    ASSERT_NE(script, nullptr) << error;
    // Frame 0 comes before the first action, so nothing may be fed yet.
    Frame(*script, 0);
    EXPECT_FALSE(Input::GetPointerButtonDown(0));
    // Going from 0 to 7 passes frame 2, so Apply must feed all that has fallen due, not just
    // actions whose frame equals 7. The press and the release then both show in this one frame.
    Frame(*script, 7);
    EXPECT_TRUE(Input::GetPointerButtonDown(0));
    EXPECT_TRUE(Input::GetPointerButtonUp(0));
    EXPECT_TRUE(script->finished());
}

}  // namespace
