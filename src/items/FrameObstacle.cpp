#include "items/FrameObstacle.h"

#include "engine/physics/Collider.h"
#include "game/Tags.h"
#include "player/PlayerController.h"

bool FrameObstacle::IsPlayer(const engine::Collider& other) {
    return other.CompareTag(Tags::PlayerTag) && other.GetComponent<PlayerController>() != nullptr;
}

void FrameObstacle::OnTriggerEnter(engine::Collider& other) {
    // Passing through a frame is harmless; the runner is only recognised.
    [[maybe_unused]] bool runner = IsPlayer(other);
}
