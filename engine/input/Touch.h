#pragma once
// One finger on the screen as the game reads it in a frame.

#include "engine/core/EnumNames.h"
#include "engine/core/Math.h"

namespace engine {

/// What a finger did in the current frame.
enum class TouchPhase {
    Began,       ///< Went down this frame.
    Moved,       ///< Held, and moved since the last frame.
    Stationary,  ///< Held without moving since the last frame.
    Ended,       ///< Lifted this frame; gone from the next frame on.
    Canceled,    ///< Taken away by the platform (focus lost); gone from the next frame on.
};

/// A finger's state in the current frame.
struct Touch {
    int fingerId = -1;               ///< Small id, stable while the finger is down (the mouse is a finger too).
    Vector2 position{0.0f};          ///< Screen position (px, origin bottom-left, y up).
    Vector2 deltaPosition{0.0f};     ///< Movement since the last frame (px); zero in the Began frame.
    TouchPhase phase = TouchPhase::Canceled;
};

}  // namespace engine

CONTORT_ENUM_NAMES(engine::TouchPhase, {engine::TouchPhase::Began, "Began"}, {engine::TouchPhase::Moved, "Moved"},
                   {engine::TouchPhase::Stationary, "Stationary"}, {engine::TouchPhase::Ended, "Ended"},
                   {engine::TouchPhase::Canceled, "Canceled"});
