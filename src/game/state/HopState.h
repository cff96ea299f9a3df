#pragma once
// Hop play: a constant forward input of 2 and a sideways input from a horizontal drag.

#include "engine/core/Math.h"
#include "game/state/State.h"

namespace Game::State {

/// Input state for hop movement (nothing in the flow enters it).
class HopState : public State {
public:
    explicit HopState(StateMachine& machine) : State(machine) {}

    bool firstTouch = true;
    engine::Vector2 firstTouchPosition{0.0f};
    engine::Vector2 pointPosition{0.0f};

    void Enter() override;
    void LogicUpdate() override;
    void Exit() override;
    void Reset();
    engine::Vector2 InputController();
    void OnRelease() {}
};

/// Input state for puzzle play (nothing in the flow enters it; its step has no effect).
class PuzzleState : public State {
public:
    explicit PuzzleState(StateMachine& machine) : State(machine) {}

    bool firstTouch = true;

    void Enter() override;
    void LogicUpdate() override;
    void Exit() override;
    void Reset() { firstTouch = true; }
    engine::Vector2 InputController();
    void OnRelease();
};

}  // namespace Game::State
