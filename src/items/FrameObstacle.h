#pragma once
// A frame the runner passes through.

#include "engine/core/Component.h"

/// On a frame's trigger volume; it recognises the runner and has no effect on it.
class FrameObstacle : public engine::Component {
public:
    void OnTriggerEnter(engine::Collider& other) override;

    /// True for the runner: tagged "Player" and carrying a PlayerController.
    static bool IsPlayer(const engine::Collider& other);
};
