#pragma once
// A suspended coroutine waiting for its wait to end; the scheduler and tasks hold these.

#include <coroutine>
#include <memory>

namespace engine::detail {

class RoutineState;

/// Handle of one waiting coroutine; a routine's is guarded so that a stopped routine never resumes.
class Resumer {
public:
    Resumer() = default;
    /// `routine` is the state of the routine the coroutine belongs to, or null for a task.
    explicit Resumer(std::coroutine_handle<> handle, std::shared_ptr<RoutineState> routine = nullptr)
        : handle_(handle), routine_(std::move(routine)) {}

    /// Continues the coroutine; a routine whose owner is gone or deactivated is destroyed instead.
    void Resume();
    /// Never continues it: destroys the waiting coroutine (scheduler teardown).
    void Discard();

private:
    std::coroutine_handle<> handle_;
    std::shared_ptr<RoutineState> routine_;
};

}  // namespace engine::detail
