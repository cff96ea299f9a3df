/*
 * Sends a waiting coroutine through its routine's guarded state when it has one, and otherwise
 * acts on the bare handle.
 */
#include "engine/async/Resumer.h"

#include "engine/async/RoutineState.h"

namespace engine::detail {

void Resumer::Resume() {
    if (routine_) {
        routine_->Resume(handle_);
    } else if (handle_) {
        handle_.resume();
    }
}

void Resumer::Discard() {
    if (routine_) {
        routine_->Stop();
    } else if (handle_) {
        handle_.destroy();
    }
    handle_ = {};
    routine_.reset();
}

}  // namespace engine::detail
