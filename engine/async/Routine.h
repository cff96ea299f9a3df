#pragma once
// Frame routines run by a component: `Routine DisablePlayer() { ...; co_await NextFrame{}; }`.

#include "engine/async/Delay.h"
#include "engine/async/NextFrame.h"
#include "engine/async/Resumer.h"
#include "engine/async/Task.h"
#include "engine/async/WaitSeconds.h"

#include <coroutine>
#include <exception>

namespace engine {

class Component;
class Scheduler;
namespace detail {
class RoutineState;
}

/// A resumable routine. Calling the function only creates it; StartRoutine runs it on a
/// component (to its first wait at once), or another routine runs it nested with `co_await`.
/// It waits with `co_await NextFrame{}`, `co_await WaitSeconds{s}`, a Delay, a Task, or a
/// nested Routine. It stops for good, never resumed and its frames destroyed, when its owner
/// component is destroyed, when the owner's object is deactivated (disabling the component
/// alone does not stop it), or on StopAllRoutines. An exception from a nested routine reaches
/// the routine awaiting it; one that leaves the outermost routine ends it and is logged with
/// the owner component.
class Routine {
public:
    class promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(other.Release()) {}
    Routine& operator=(Routine&& other) noexcept;
    /// A routine never started is destroyed with its object.
    ~Routine();

    /// Runs this routine inside the awaiting routine (same owner), which goes on when it ends.
    auto operator co_await() && noexcept { return Awaiter{handle_}; }

    /// Hands over the coroutine frame (for the scheduler); this object becomes empty.
    Handle Release() noexcept {
        Handle h = handle_;
        handle_ = {};
        return h;
    }

private:
    struct Awaiter {
        Handle child;
        bool await_ready() const noexcept { return !child || child.done(); }
        std::coroutine_handle<> await_suspend(Handle parent) const noexcept;
        void await_resume() const;
    };

    explicit Routine(Handle handle) : handle_(handle) {}

    Handle handle_;
};

/// The coroutine side of a Routine (used by the compiler).
class Routine::promise_type {
public:
    Routine get_return_object() noexcept { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() const noexcept { return {}; }
    auto final_suspend() const noexcept { return FinalAwaiter{}; }
    void return_void() const noexcept {}
    void unhandled_exception() noexcept;

    /// Where this routine's waits are queued: the owner scene's.
    Scheduler& scheduler() const;
    detail::Resumer ResumerFor(std::coroutine_handle<> handle) const;

private:
    friend class Routine;
    friend class Scheduler;

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle handle) const noexcept;
        void await_resume() const noexcept {}
    };

    detail::RoutineState* state_ = nullptr;  // set when started or awaited
    std::coroutine_handle<> parent_;         // the awaiting routine, when nested
    std::exception_ptr error_;               // for the awaiting routine to rethrow
};

/// Starts `routine` on `owner` and runs it synchronously to its first wait. The owner's object
/// must be active; otherwise the routine does not run and an error is logged.
void StartRoutine(Component& owner, Routine routine);
/// Stops every routine started on `owner` (a running one stops at its next wait).
void StopAllRoutines(Component& owner);

}  // namespace engine
