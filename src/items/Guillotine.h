#pragma once
// A blade that goes up and down between two fixed heights.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class SceneObject;
}

/// Moves `leftGuillotine` along its local y by a fixed step per frame, turning at `min` and `max`.
class Guillotine : public engine::Component {
public:
    engine::Ref<engine::SceneObject> leftGuillotine;   ///< The blade that moves.
    engine::Ref<engine::SceneObject> rightGuillotine;  ///< Level data; it stays where it is.
    int leftDirection = -1;                             ///< +1 up, −1 down; starts down.
    static constexpr float min = 0.53f;                 ///< Lower turning height (local y, units).
    static constexpr float max = 2.72f;                 ///< Upper turning height (local y, units).

    static constexpr float step = 0.01f;                ///< Blade travel per frame (units).

    void Update() override;
    void Reflect(engine::FieldVisitor& v) override;
};
