#pragma once
// An axis-aligned rectangle of the UI (canvas units or screen pixels, origin bottom-left, y up).

#include "engine/core/Math.h"

namespace engine {

/// Rectangle given by its bottom-left corner and its size.
struct UIRect {
    float x = 0.0f;       ///< Left edge.
    float y = 0.0f;       ///< Bottom edge.
    float width = 0.0f;   ///< Size along x.
    float height = 0.0f;  ///< Size along y.

    Vector2 min() const { return {x, y}; }                                    ///< Bottom-left corner.
    Vector2 max() const { return {x + width, y + height}; }                  ///< Top-right corner.
    Vector2 size() const { return {width, height}; }                         ///< Width and height.
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; } ///< Middle point.
    /// The point lies inside or on the edge.
    bool Contains(Vector2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
    /// Every coordinate multiplied by `s` (canvas units to screen pixels).
    UIRect Scaled(float s) const { return {x * s, y * s, width * s, height * s}; }
};

}  // namespace engine
