#include "game/state/StateMachine.h"

#include "game/state/State.h"

namespace Game::State {

void StateMachine::Initialize(State& startingState) {
    currentState_ = &startingState;
    startingState.Enter();
}

void StateMachine::ChangeState(State& newState) {
    // Callers initialise the machine first; without a current state there is nothing to leave.
    if (currentState_) currentState_->Exit();
    previousState_ = currentState_;
    currentState_ = &newState;
    // Enter may request a further change; it runs inside this call and wins.
    newState.Enter();
}

}  // namespace Game::State
