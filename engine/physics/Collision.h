#pragma once
// What OnCollisionEnter receives: the other collider and where the two touch.

#include "engine/core/Math.h"

#include <vector>

namespace engine {

class Collider;
class Rigidbody;
class SceneObject;

/// One point where two colliders touch.
struct ContactPoint {
    Vector3 point{0.0f};   ///< World position of the contact (units).
    Vector3 normal{0.0f};  ///< Unit normal pointing from the other collider towards this object.
    float separation = 0;  ///< Distance between the surfaces (units); negative when they overlap.
};

/// A solid contact that began this physics step. Valid only during the hook call.
struct Collision {
    Collider* collider = nullptr;        ///< The other collider.
    SceneObject* sceneObject = nullptr;  ///< The other collider's object.
    Rigidbody* rigidbody = nullptr;      ///< The body the other collider moves with, or null.
    std::vector<ContactPoint> contacts;  ///< Contact points, at least one.
};

}  // namespace engine
