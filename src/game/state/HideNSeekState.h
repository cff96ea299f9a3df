#pragma once
// Hide-and-seek play: the player walks in the direction of a drag from the press point.

#include "engine/core/Math.h"
#include "game/state/State.h"

namespace Game::State {

/// Input state of hide-and-seek levels.
class HideNSeekState : public State {
public:
    explicit HideNSeekState(StateMachine& machine) : State(machine) {}

    bool firstTouch = true;
    engine::Vector2 firstTouchPosition{0.0f};
    engine::Vector2 pointPosition{0.0f};

    void Enter() override;
    void LogicUpdate() override;
    void Exit() override;
    void Reset();
    engine::Vector2 InputController();
    void OnRelease();
};

}  // namespace Game::State
