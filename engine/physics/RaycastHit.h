#pragma once
// Result of a ray query.

#include "engine/core/Math.h"

namespace engine {

class Collider;
class SceneObject;

/// The closest collider a ray met. Valid until colliders change; keep a Ref to hold on to it.
struct RaycastHit {
    Collider* collider = nullptr;        ///< The collider hit.
    SceneObject* sceneObject = nullptr;  ///< Its object.
    Vector3 point{0.0f};                 ///< World position of the hit (units).
    Vector3 normal{0.0f};                ///< Unit surface normal at the hit.
    float distance = 0;                  ///< Distance from the ray's origin (units).
};

/// Whether a query sees trigger volumes.
enum class QueryTriggerInteraction { Collide, Ignore };

}  // namespace engine
