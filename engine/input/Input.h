#pragma once
// The touches and the pointer of the current frame, fed by the window, the input script or the bot.

#include "engine/core/Math.h"
#include "engine/input/Touch.h"

#include <cstdint>
#include <functional>
#include <string>

union SDL_Event;

namespace engine {

/// Process-wide input state, read by the game and fed once per frame by the frame loop.
///
/// Feeding, in frame step 1: `BeginFrame()`, then any number of events (`FeedSdlEvent`, the
/// Pointer* and Touch* calls, in the order they happened), then `EndFeed()`, which fixes the
/// frame's phases. Everything the game reads describes the state after `EndFeed()`.
///
/// The mouse is one finger: button down = Began, held = Moved when it moved since the last frame
/// else Stationary, up = Ended (the touch is gone the next frame). A finger that goes down and up
/// within one frame still reports Began in that frame and Ended in the next, so no tap is lost;
/// the pointer button reports down and up in that same frame.
///
/// The primary pointer is the finger that went down while no other finger was the pointer; it
/// stays the pointer until it is lifted. Other fingers are touches only.
class Input {
public:
    // ----- reading (game code) -----

    /// Fingers this frame, Ended and Canceled ones included.
    static int touchCount();
    /// Finger `index` in the order they went down; an empty, Canceled touch when out of range.
    static Touch GetTouch(int index);
    /// The primary pointer is held (`button` 0 only: left mouse button or the pointer finger).
    static bool GetPointerButton(int button);
    /// The primary pointer went down this frame.
    static bool GetPointerButtonDown(int button);
    /// The primary pointer went up this frame.
    static bool GetPointerButtonUp(int button);
    /// Pointer position (px, origin bottom-left): the pointer finger, else where the mouse last was.
    static Vector2 pointerPosition();

    // ----- feeding (frame loop, sources, tests) -----

    /// Starts a frame: forgets fingers that reported Ended or Canceled and the per-frame flags.
    static void BeginFrame();
    /// Computes this frame's touch phases from what was fed since BeginFrame.
    static void EndFeed();

    /// The mouse's left button went down at `position` (px, origin bottom-left).
    static void PointerDown(Vector2 position);
    /// The mouse moved to `position` (held or not).
    static void PointerMove(Vector2 position);
    /// The mouse's left button went up at `position`.
    static void PointerUp(Vector2 position);

    /// A touch-screen finger (`id` from the platform) went down at `position` (px, origin bottom-left).
    static void TouchDown(std::int64_t id, Vector2 position);
    /// Finger `id` moved to `position` (px).
    static void TouchMove(std::int64_t id, Vector2 position);
    /// Finger `id` was lifted at `position` (px).
    static void TouchUp(std::int64_t id, Vector2 position);
    /// Finger `id` was taken away by the platform (phase Canceled).
    static void TouchCancel(std::int64_t id);
    /// Every held finger is cancelled (the window lost focus).
    static void CancelAll();

    /// Translates one SDL event. Window mouse coordinates are taken as pixels from the top-left
    /// (the window is created without high-DPI scaling); SDL's touch coordinates are 0..1 from the
    /// top-left and are scaled by the screen size. SDL's mouse events made up from touches, and
    /// its touch events made up from the mouse, are ignored so that nothing counts twice.
    static void FeedSdlEvent(const SDL_Event& event, int screenWidth, int screenHeight);

    /// Back to no fingers and no pointer (a new run, or between tests).
    static void Reset();

    // ----- observing (recording a run) -----

    /// What a Pointer* call fed.
    enum class PointerAction { Down, Move, Up };
    /// Called with every PointerDown, PointerMove and PointerUp as it is fed (the mouse, the bot,
    /// an input script), until replaced; null stops it. Reset leaves it in place.
    static void SetPointerObserver(std::function<void(PointerAction, Vector2)> observer);
    /// Tells the path-click observer of a click on the UI control at `path` made without the
    /// pointer (by the input script or the bot); the UI reports each one as it makes it.
    static void ReportPathClick(const std::string& path);
    /// Called with the path of every reported click, until replaced; null stops it.
    static void SetPathClickObserver(std::function<void(const std::string& path)> observer);
};

}  // namespace engine
