#pragma once
// A harmful-looking item that only spins and shrinks.

#include "engine/core/Component.h"

/// Turns 0.5° about its own y axis and shrinks to ×0.995 every frame, whatever the frame time.
class BadItem : public engine::Component {
public:
    void Update() override;
};
