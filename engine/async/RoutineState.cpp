#include "engine/async/RoutineState.h"

namespace engine::detail {

RoutineState::RoutineState(Component& owner, std::coroutine_handle<> root, Scheduler& scheduler)
    : owner_(owner), epoch_(owner.routineEpoch()), root_(root), scheduler_(&scheduler) {}

RoutineState::~RoutineState() {
    if (root_) root_.destroy();
}

bool RoutineState::CanRun() const {
    return !stopped_ && root_ && !root_.done() && owner_ && owner_->routineEpoch() == epoch_;
}

void RoutineState::Stop() {
    stopped_ = true;
    // A running frame cannot be destroyed under its own feet; Resume finishes the job.
    if (running_ || !root_) return;
    std::coroutine_handle<> root = root_;
    root_ = {};
    root.destroy();
}

void RoutineState::Resume(std::coroutine_handle<> handle) {
    if (running_) return;  // cannot happen through the awaiters; never re-enter a running frame
    if (!CanRun()) {
        Stop();
        return;
    }
    // Hold ourselves: the frame being resumed may drop the last other reference.
    auto self = shared_from_this();
    running_ = true;
    handle.resume();
    running_ = false;
    if (stopped_ || finished()) Stop();
}

}  // namespace engine::detail
