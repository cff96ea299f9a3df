#pragma once
// A coloured world-space segment for the debug overlay (physics shapes and the like).

#include "engine/core/Math.h"

namespace engine {

/// Segment from `from` to `to` (world, units) drawn over the scene when the overlay is shown.
struct DebugLine {
    Vector3 from{0.0f};     ///< Start (units).
    Vector3 to{0.0f};       ///< End (units).
    Color color{0.2f, 1.0f, 0.3f, 1.0f};  ///< Line colour.
};

}  // namespace engine
