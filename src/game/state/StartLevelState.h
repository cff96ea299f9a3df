#pragma once
// The level-start state: entering it starts the level at the game manager's level number.

#include "game/state/State.h"

namespace Game::State {

/// Starts a level on entry; takes no input.
class StartLevelState : public State {
public:
    explicit StartLevelState(StateMachine& machine) : State(machine) {}
    void Enter() override;
};

}  // namespace Game::State
