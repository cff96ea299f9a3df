#include "game/state/State.h"

namespace Game::State {

// Out of line so the vtable lives in one object file.
State::~State() = default;

}  // namespace Game::State
