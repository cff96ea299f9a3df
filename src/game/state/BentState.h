#pragma once
// Bent play: a horizontal drag decides which way the current bent section's balance moves.

#include "engine/core/Math.h"
#include "game/state/State.h"

namespace Game::State {

/// Input state of bent sections.
class BentState : public State {
public:
    explicit BentState(StateMachine& machine) : State(machine) {}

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
