#pragma once
// Switch-runner play: starts the running animation at each press and moves nothing.

#include "engine/core/Math.h"
#include "game/state/State.h"

namespace Game::State {

/// Input state that only sets the running animation (nothing in the flow enters it).
class SwitchRunnerState : public State {
public:
    explicit SwitchRunnerState(StateMachine& machine) : State(machine) {}

    bool firstTouch = true;

    void Enter() override;
    void LogicUpdate() override;
    void Exit() override;
    void Reset();
    engine::Vector2 InputController();
    void OnRelease();
};

}  // namespace Game::State
