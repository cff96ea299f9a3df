#pragma once
// Small helpers shared by the shape builders. Only the physics sources include this header.

#include "engine/core/Math.h"

#include <btBulletCollisionCommon.h>

#include <memory>
#include <string>

namespace engine {

/// Checks, texts and shape factories the collider types share.
class BulletShapes {
public:
    static bool Finite(Vector3 v);
    static bool Finite(Quaternion q);
    /// "(x, y, z)" for error messages.
    static std::string Text(Vector3 v);
    /// A capsule of full length `height` (caps included) along axis 0, 1 or 2; a sphere-like
    /// capsule when `height` is under twice the radius.
    static std::unique_ptr<btConvexShape> Capsule(float radius, float height, int axis);
};

}  // namespace engine
