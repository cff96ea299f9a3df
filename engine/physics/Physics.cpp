/*
 * Static entry points that pass queries on to the physics world of the current scene. The other
 * Raycast forms all end in the first one, so the handling of a missing scene lives there;
 * OverlapSphere has its own check and returns an empty list.
 */
#include "engine/physics/Physics.h"

#include "engine/core/Scene.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, RaycastHit& hit,
                      QueryTriggerInteraction triggers) {
    Scene* scene = Scene::current();
    if (!scene) {
        // Clears what an earlier query may have left in the caller's struct.
        hit = RaycastHit{};
        return false;
    }
    return scene->Get<PhysicsWorld>().Raycast(origin, direction, maxDistance, hit, triggers);
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, QueryTriggerInteraction triggers) {
    RaycastHit hit;
    return Raycast(origin, direction, maxDistance, hit, triggers);
}

bool Physics::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit, QueryTriggerInteraction triggers) {
    return Raycast(ray.origin, ray.direction, maxDistance, hit, triggers);
}

std::vector<Collider*> Physics::OverlapSphere(Vector3 center, float radius, QueryTriggerInteraction triggers) {
    Scene* scene = Scene::current();
    if (!scene) return {};
    return scene->Get<PhysicsWorld>().OverlapSphere(center, radius, triggers);
}

}  // namespace engine
