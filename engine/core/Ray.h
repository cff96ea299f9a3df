#pragma once
// A half line in world space, as cameras cast them through screen points.

#include "engine/core/Math.h"

namespace engine {

/// Origin and unit direction in world space.
struct Ray {
    Vector3 origin{0.0f};                 ///< Start point (units).
    Vector3 direction{0.0f, 0.0f, 1.0f};  ///< Unit direction.

    /// Point `distance` units along the ray.
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace engine
