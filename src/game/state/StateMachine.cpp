#include "game/state/StateMachine.h"

#include "engine/core/Trace.h"
#include "engine/core/TypeRegistry.h"
#include "game/state/State.h"

#include <typeinfo>

namespace Game::State {
std::string StateMachine::NameOf(const State* state) {
    if (!state) return "";
    std::string name = engine::TypeRegistry::Shared().NameOf(typeid(*state));
    std::size_t colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

void StateMachine::Initialize(State& startingState) {
    currentState_ = &startingState;
    engine::Trace::State("", NameOf(&startingState));
    startingState.Enter();
}

void StateMachine::ChangeState(State& newState) {
    // Callers initialise the machine first; without a current state there is nothing to leave.
    if (currentState_) currentState_->Exit();
    previousState_ = currentState_;
    currentState_ = &newState;
    engine::Trace::State(NameOf(previousState_), NameOf(&newState));
    // Enter may request a further change; it runs inside this call and wins.
    newState.Enter();
}

}  // namespace Game::State
