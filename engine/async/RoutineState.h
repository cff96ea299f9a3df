#pragma once
// What a started routine shares with its waits: its owner, the owner's epoch and the root frame.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

#include <coroutine>
#include <cstdint>
#include <memory>

namespace engine {
class Scheduler;
}

namespace engine::detail {

/// One started routine (with the routines it runs nested). Owns the root coroutine frame.
class RoutineState : public std::enable_shared_from_this<RoutineState> {
public:
    RoutineState(Component& owner, std::coroutine_handle<> root, Scheduler& scheduler);
    ~RoutineState();
    RoutineState(const RoutineState&) = delete;
    RoutineState& operator=(const RoutineState&) = delete;

    /// Not stopped, not finished, and the owner alive and not deactivated since the start.
    bool CanRun() const;
    /// The root frame ran to its end.
    bool finished() const { return root_ && root_.done(); }
    /// Stopped and its frame destroyed (or about to be, once it stops running).
    bool stopped() const { return stopped_; }
    bool running() const { return running_; }
    /// The component the routine was started on (false once it is destroyed).
    const Ref<Component>& owner() const { return owner_; }
    Scheduler& scheduler() const { return *scheduler_; }

    /// Stops for good: destroys the frames now, or when the routine next waits if it is running.
    void Stop();
    /// Continues `handle` (the innermost waiting frame of this routine) if the routine may run.
    void Resume(std::coroutine_handle<> handle);

private:
    Ref<Component> owner_;
    std::uint32_t epoch_;
    std::coroutine_handle<> root_;
    Scheduler* scheduler_;
    bool running_ = false;
    bool stopped_ = false;
};

}  // namespace engine::detail
