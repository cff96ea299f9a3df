/*
 * Tests the static Input class by feeding it made-up frames and reading back the touches and the
 * pointer. A frame opens with BeginFrame, takes its events and closes with EndFeed, and the checks
 * read the result after that. Some tests call the pointer and touch feeds directly, others build
 * SDL events and hand them over with a screen size of 720 by 1280. The state lives in Input itself
 * and carries over from one frame to the next, so the order of frames inside a test matters and
 * the fixture resets it around each test.
 */
#include "engine/input/Input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

// Input has no instance to recreate, so it is reset on both sides of a test: a finger left down by
// one test would otherwise still be held in the next.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override { Input::Reset(); }
    void TearDown() override { Input::Reset(); }
};

enum class Ev { Down, Move, Up };
struct Event {
    Ev kind;
    Vector2 p;
};

/// What one frame fed and what the game must read after it.
struct FrameCase {
    // Fed in this order between BeginFrame and EndFeed; an empty list is a frame in which nothing
    // happened.
    std::vector<Event> events;
    int touchCount;
    // Rows with touchCount 0 carry Canceled and zero vectors as fillers, which are not compared.
    TouchPhase phase;  // of touch 0, when there is one
    Vector2 position;
    Vector2 delta;
    // The button state is apart from the touch phase: a tap within one frame has down and up both
    // true and held false while its touch is still Began.
    bool held, down, up;
};

// The rows are one continuous story, not separate cases. Each starts from the state the row before
// left behind, so inserting or reordering rows changes what the later ones must expect.
TEST_F(InputTest, MouseIsOneFingerWithPhasesPerFrame) {
    const std::vector<FrameCase> frames = {
        {{}, 0, TouchPhase::Canceled, {0, 0}, {0, 0}, false, false, false},
        {{{Ev::Down, {100, 200}}}, 1, TouchPhase::Began, {100, 200}, {0, 0}, true, true, false},
        {{}, 1, TouchPhase::Stationary, {100, 200}, {0, 0}, true, false, false},
        {{{Ev::Move, {110, 190}}}, 1, TouchPhase::Moved, {110, 190}, {10, -10}, true, false, false},
        {{{Ev::Move, {110, 190}}}, 1, TouchPhase::Stationary, {110, 190}, {0, 0}, true, false, false},
        // Wandered off and came back within the frame: no movement since the last frame.
        {{{Ev::Move, {130, 190}}, {Ev::Move, {110, 190}}}, 1, TouchPhase::Stationary, {110, 190}, {0, 0}, true, false, false},
        {{{Ev::Up, {115, 190}}}, 1, TouchPhase::Ended, {115, 190}, {5, 0}, false, false, true},
        {{}, 0, TouchPhase::Canceled, {0, 0}, {0, 0}, false, false, false},
        // A tap inside one frame: the button goes down and up now, the touch ends next frame.
        {{{Ev::Down, {50, 60}}, {Ev::Up, {50, 60}}}, 1, TouchPhase::Began, {50, 60}, {0, 0}, false, true, true},
        {{}, 1, TouchPhase::Ended, {50, 60}, {0, 0}, false, false, false},
        {{}, 0, TouchPhase::Canceled, {0, 0}, {0, 0}, false, false, false},
        // Down and a move in the same frame is still the Began frame.
        {{{Ev::Down, {10, 10}}, {Ev::Move, {20, 10}}}, 1, TouchPhase::Began, {20, 10}, {0, 0}, true, true, false},
    };
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        const FrameCase& f = frames[i];
        Input::BeginFrame();
        for (const Event& e : f.events) {
            if (e.kind == Ev::Down) Input::PointerDown(e.p);
            if (e.kind == Ev::Move) Input::PointerMove(e.p);
            if (e.kind == Ev::Up) Input::PointerUp(e.p);
        }
        Input::EndFeed();
        // Stops the test on a mismatch, since the later rows build on this frame.
        ASSERT_EQ(Input::touchCount(), f.touchCount);
        if (f.touchCount > 0) {
            Touch t = Input::GetTouch(0);
            // Compared by name so that a failure prints the phase as a word.
            EXPECT_EQ(EnumName(t.phase), EnumName(f.phase));
            EXPECT_EQ(t.position, f.position);
            EXPECT_EQ(t.deltaPosition, f.delta);
            EXPECT_EQ(t.fingerId, 0);
            EXPECT_EQ(Input::pointerPosition(), f.position);
        }
        EXPECT_EQ(Input::GetPointerButton(0), f.held);
        EXPECT_EQ(Input::GetPointerButtonDown(0), f.down);
        EXPECT_EQ(Input::GetPointerButtonUp(0), f.up);
        // Only button 0 is driven by the finger, so another index stays up in every frame.
        EXPECT_FALSE(Input::GetPointerButton(1));
    }
}

TEST_F(InputTest, HoveringMouseMovesThePointerOnly) {
    Input::BeginFrame();
    Input::PointerMove({30, 40});
    Input::EndFeed();
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_EQ(Input::pointerPosition(), Vector2(30, 40));
    EXPECT_FALSE(Input::GetPointerButton(0));
    // With no touches index 0 is out of range, and the answer is a touch with finger id -1.
    Touch none = Input::GetTouch(0);
    EXPECT_EQ(none.fingerId, -1);
}

TEST_F(InputTest, SecondFingerIsATouchButNotThePointer) {
    Input::BeginFrame();
    Input::TouchDown(7, {100, 100});
    Input::EndFeed();
    Input::BeginFrame();
    Input::TouchDown(9, {300, 300});
    // Fed after the new finger on purpose: the first finger must keep index 0 whatever the order
    // of events in the frame.
    Input::TouchMove(7, {105, 100});
    Input::EndFeed();
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
    // The ids need only differ. They are not compared with 7 and 9, the ids that were fed in.
    EXPECT_NE(Input::GetTouch(0).fingerId, Input::GetTouch(1).fingerId);
    EXPECT_EQ(Input::pointerPosition(), Vector2(105, 100));
    EXPECT_FALSE(Input::GetPointerButtonDown(0));

    // The pointer finger lifts: the pointer goes up although another finger stays down.
    Input::BeginFrame();
    Input::TouchUp(7, {105, 100});
    Input::TouchMove(9, {310, 300});
    Input::EndFeed();
    EXPECT_TRUE(Input::GetPointerButtonUp(0));
    EXPECT_FALSE(Input::GetPointerButton(0));
    // The pointer stays where its own finger lifted and does not jump to the other one at (310,
    // 300).
    EXPECT_EQ(Input::pointerPosition(), Vector2(105, 100));
    Input::BeginFrame();
    // An empty frame drops the ended touch, so the remaining finger moves from index 1 to 0. Its
    // move belonged to the frame before, which makes it Stationary now.
    Input::EndFeed();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(310, 300));
}

// Builds a press or release in window pixels, with y counted from the top. The default `which` of
// 0 stands for a real mouse; SDL_TOUCH_MOUSEID marks an event SDL made from a touch.
SDL_Event MouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.x = x;
    e.button.y = y;
    e.button.button = button;
    e.button.which = which;
    return e;
}

SDL_Event MouseMotion(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.which = which;
    return e;
}

// SDL gives finger positions as fractions of the window from 0 to 1, with y from the top, unlike
// the mouse's pixels.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID device = 1) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = device;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

TEST_F(InputTest, SdlMouseEventsBecomeTheFingerInPixelsFromTheBottomLeft) {
    Input::BeginFrame();
    Input::FeedSdlEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 100, 300), 720, 1280);
    Input::EndFeed();
    ASSERT_EQ(Input::touchCount(), 1);
    // SDL's y runs down and the engine's runs up: 1280 - 300 = 980.
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(100, 980));
    EXPECT_TRUE(Input::GetPointerButtonDown(0));

    Input::BeginFrame();
    Input::FeedSdlEvent(MouseMotion(120, 280), 720, 1280);
    // Fed after the motion so that, if it counted, its position would replace the one just set and
    // spoil the delta below.
    Input::FeedSdlEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 0, 0, SDL_BUTTON_RIGHT), 720, 1280);
    Input::EndFeed();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    // From (100, 980) to (120, 1280 - 280 = 1000): moving up on the screen gives a positive y.
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(20, 20));

    Input::BeginFrame();
    Input::FeedSdlEvent(MouseButton(SDL_MOUSEBUTTONUP, 0, 0, SDL_BUTTON_RIGHT), 720, 1280);
    Input::EndFeed();
    EXPECT_TRUE(Input::GetPointerButton(0)) << "the right button is not the finger";

    Input::BeginFrame();
    Input::FeedSdlEvent(MouseButton(SDL_MOUSEBUTTONUP, 120, 280), 720, 1280);
    Input::EndFeed();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_TRUE(Input::GetPointerButtonUp(0));
}

TEST_F(InputTest, SdlTouchEventsScaleToTheScreenAndSyntheticEventsAreIgnored) {
    Input::BeginFrame();
    Input::FeedSdlEvent(Finger(SDL_FINGERDOWN, 42, 0.25f, 0.75f), 720, 1280);
    // What SDL makes up from the same touch (mouse) and from the mouse (touch) must not count.
    Input::FeedSdlEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 180, 960, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID), 720, 1280);
    // The device id alone tells this finger from a real one.
    Input::FeedSdlEvent(Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f, SDL_MOUSE_TOUCHID), 720, 1280);
    Input::EndFeed();
    ASSERT_EQ(Input::touchCount(), 1);
    // 0.25 * 720 = 180 across, and (1 - 0.75) * 1280 = 320 up.
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(180, 320));
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_TRUE(Input::GetPointerButtonDown(0));
    EXPECT_EQ(Input::pointerPosition(), Vector2(180, 320));

    Input::BeginFrame();
    Input::FeedSdlEvent(Finger(SDL_FINGERMOTION, 42, 0.5f, 0.5f), 720, 1280);
    Input::EndFeed();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(360, 640));

    Input::BeginFrame();
    Input::FeedSdlEvent(Finger(SDL_FINGERUP, 42, 0.5f, 0.5f), 720, 1280);
    Input::EndFeed();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_TRUE(Input::GetPointerButtonUp(0));
}

TEST_F(InputTest, LosingFocusCancelsHeldFingers) {
    Input::BeginFrame();
    Input::FeedSdlEvent(Finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f), 720, 1280);
    Input::EndFeed();
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    Input::BeginFrame();
    Input::FeedSdlEvent(focus, 720, 1280);
    Input::EndFeed();
    ASSERT_EQ(Input::touchCount(), 1);
    // A lost finger stays listed as Canceled for one frame so the game can see it, while the
    // button already reads as released. The next frame drops it.
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
    EXPECT_FALSE(Input::GetPointerButton(0));
    Input::BeginFrame();
    Input::EndFeed();
    EXPECT_EQ(Input::touchCount(), 0);
}

}  // namespace
