#include "items/ObstacleCollision.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/Collision.h"
#include "game/Tags.h"

bool ObstacleCollision::IsPlayer(const engine::Collision& collision) {
    return collision.sceneObject && collision.sceneObject->CompareTag(Tags::PlayerTag);
}

void ObstacleCollision::OnCollisionEnter(const engine::Collision& collision) {
    // Walls end a run through their tag; this part only recognises the runner.
    [[maybe_unused]] bool runner = IsPlayer(collision);
}
