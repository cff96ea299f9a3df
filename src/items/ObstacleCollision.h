#pragma once
// A solid obstacle part that notices the runner bumping into it.

#include "engine/core/Component.h"

/// On a solid obstacle collider; it recognises the runner and has no effect on it.
class ObstacleCollision : public engine::Component {
public:
    void OnCollisionEnter(const engine::Collision& collision) override;

    /// True when the other object of the contact is tagged "Player".
    static bool IsPlayer(const engine::Collision& collision);
};
