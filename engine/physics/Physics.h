#pragma once
// Queries on the current scene's collision world.

#include "engine/core/Math.h"
#include "engine/physics/RaycastHit.h"
#include "engine/core/Ray.h"

#include <limits>
#include <vector>

namespace engine {

class Collider;

/// Ray and overlap queries for game code and the bot; all use Scene::Current().
class Physics {
public:
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    /// Closest collider along the ray within `maxDistance` (units); false when none.
    static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, RaycastHit& hit,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::Collide);
    /// True when the ray meets any collider within `maxDistance` (units).
    static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance = kInfinity,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::Collide);
    /// Ray form, e.g. a camera's ray through a screen point.
    static bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::Collide);
    /// Colliders overlapping the sphere (world units).
    static std::vector<Collider*> OverlapSphere(Vector3 center, float radius,
                                                QueryTriggerInteraction triggers = QueryTriggerInteraction::Collide);
};

}  // namespace engine
