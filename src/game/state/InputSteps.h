#pragma once
// Steps every input state shares: the tutorial hint and reset button on entry and exit, and the
// drag offset measured from where the finger went down.

#include "engine/core/Math.h"

#include <functional>

namespace Game::State {

/// Shared pieces of the input states.
struct InputSteps {
    /// Reset button shown; the swipe hint while the tutorial has not been displayed.
    static void CommonEnter();
    /// Clears the hint and stores that the tutorial was displayed, the first time only.
    static void CommonExit();

    /// One frame of the drag offset: while the pointer is held, `pointPosition` is the offset
    /// from the press point, scaled to length 1 beyond one pixel. `onPressStart` runs at the
    /// first held frame of a press; `onRelease` in frames without the button.
    static void DragOffset(bool& firstTouch, engine::Vector2& firstTouchPosition, engine::Vector2& pointPosition,
                           const std::function<void()>& onPressStart, const std::function<void()>& onRelease);
};

}  // namespace Game::State
