#pragma once

#include <string>

namespace Game::State {

class State;

/// Holds the one current game state and switches between states in a fixed order of exit and
/// entry calls. States are owned elsewhere (by the game manager) and outlive the machine's use.
class StateMachine {
public:
    StateMachine() = default;
    StateMachine(const StateMachine&) = delete;
    StateMachine& operator=(const StateMachine&) = delete;

    /// The state that receives the per-frame calls; null before Initialize.
    State* currentState() const { return currentState_; }
    /// The state that was current before the last change; null until the first change.
    State* previousState() const { return previousState_; }

    /// Makes `startingState` current and enters it; no Exit, previousState unchanged.
    void Initialize(State& startingState);
    /// Exits the current state, records it as previous, makes `newState` current and enters it.
    /// A change to the current state itself exits and re-enters it.
    void ChangeState(State& newState);

    /// The state's class name without its namespace ("RunnerState"); "" for none.
    static std::string NameOf(const State* state);

private:
    State* currentState_ = nullptr;
    State* previousState_ = nullptr;
};

}  // namespace Game::State
