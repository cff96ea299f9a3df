/*
 * Finite checks, error text and a capsule factory that the collider shape builders share, all
 * without state.
 */
#include "engine/physics/BulletShapes.h"

#include <algorithm>
#include <cmath>

namespace engine {

bool BulletShapes::Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool BulletShapes::Finite(Quaternion q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

std::string BulletShapes::Text(Vector3 v) {
    return "(" + Math::FloatText(v.x) + ", " + Math::FloatText(v.y) + ", " + Math::FloatText(v.z) + ")";
}

std::unique_ptr<btConvexShape> BulletShapes::Capsule(float radius, float height, int axis) {
    // Bullet takes the length between the cap centres: height 2 and radius 0.5 give 1, while
    // height 0.5 gives 0, a sphere.
    float cylinder = std::max(0.0f, height - 2.0f * radius);
    if (axis == 0) return std::make_unique<btCapsuleShapeX>(radius, cylinder);
    if (axis == 2) return std::make_unique<btCapsuleShapeZ>(radius, cylinder);
    // Any other axis, not only 1, ends up along y.
    return std::make_unique<btCapsuleShape>(radius, cylinder);
}

}  // namespace engine
