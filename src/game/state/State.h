#pragma once

namespace Game::State {

class StateMachine;

/// A game state: one kind of play, the level start or the level end. The machine calls its
/// hooks; every hook does nothing unless the state overrides it.
class State {
public:
    virtual ~State();

    State(const State&) = delete;
    State& operator=(const State&) = delete;

    /// Called when the machine makes this state current.
    virtual void Enter() {}
    /// Called every frame, before LogicUpdate, while this state is current.
    virtual void HandleInput() {}
    /// Called every frame, after HandleInput, while this state is current.
    virtual void LogicUpdate() {}
    /// Per physics step; nothing in the game calls it.
    virtual void PhysicsUpdate() {}
    /// Called when the machine leaves this state.
    virtual void Exit() {}

protected:
    /// State of `stateMachine`, which it uses to request its own changes.
    explicit State(StateMachine& stateMachine) : stateMachine(stateMachine) {}

    /// The machine this state belongs to (not owned).
    StateMachine& stateMachine;
};

}  // namespace Game::State
