#pragma once
// A trigger volume that advances the level's chain when the player passes through it.

#include "engine/core/Component.h"

/// On a volume tagged "EnterGameplay" or "ExitGameplay".
class GameplayTrigger : public engine::Component {
public:
    void OnTriggerEnter(engine::Collider& other) override;
};
