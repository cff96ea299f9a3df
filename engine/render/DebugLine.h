#pragma once
// A coloured world-space segment for the debug overlay (physics shapes and the like).

#include "engine/core/Math.h"

#include <vector>

namespace engine {

/// Segment from `from` to `to` (world, units) drawn over the scene when the overlay is shown.
struct DebugLine {
    Vector3 from{0.0f};     ///< Start (units).
    Vector3 to{0.0f};       ///< End (units).
    Color color{0.2f, 1.0f, 0.3f, 1.0f};  ///< Line colour.
};

/// A scene service with lines of its own for the overlay (the physics world: its shapes). While
/// the overlay is shown, the renderer asks every such service of the scene, in the order the
/// services were added.
class DebugLineSource {
public:
    /// Appends this frame's lines to `out`.
    virtual void AppendDebugLines(std::vector<DebugLine>& out) = 0;

protected:
    ~DebugLineSource() = default;
};

}  // namespace engine
