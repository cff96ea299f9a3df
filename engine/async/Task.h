#pragma once
// Asynchronous work with timed delays: `Task FallingHigh() { co_await Delay(1.0f); ... }`.

#include "engine/async/Delay.h"
#include "engine/async/NextFrame.h"
#include "engine/async/Resumer.h"
#include "engine/async/WaitSeconds.h"

#include <coroutine>
#include <memory>
#include <vector>

namespace engine {

class Scheduler;

/// Result of an asynchronous function. Calling the function starts it at once: it runs to its
/// first wait before the call returns. Nobody owns it after that: the Task object may be
/// dropped and the work still runs to its end (re-check your Refs after every wait), then frees
/// itself. Any number of tasks and routines may `co_await` it; they go on when it ends (at once
/// if it already has). An exception ends that task only: it is logged as "Task failed: ..." and
/// its awaiters go on as if it had finished. Waits resume on the main thread (Scheduler of the
/// current scene); start tasks on the main thread only.
class Task {
public:
    class promise_type;

    /// A task that has already finished.
    Task() = default;

    /// Ran to its end (or failed); true for a default Task.
    bool done() const noexcept { return !state_ || state_->done; }
    /// Ended by an exception.
    bool failed() const noexcept { return state_ && state_->failed; }

    /// Waits until the task has ended.
    auto operator co_await() const noexcept { return Awaiter{state_}; }

private:
    struct State {
        bool done = false;
        bool failed = false;
        std::vector<detail::Resumer> awaiters;
    };

    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return !state || state->done; }
        template <class Promise>
        void await_suspend(std::coroutine_handle<Promise> handle) const {
            state->awaiters.push_back(handle.promise().ResumerFor(handle));
        }
        void await_resume() const noexcept {}
    };

    explicit Task(std::shared_ptr<State> state) : state_(std::move(state)) {}

    std::shared_ptr<State> state_;
};

/// The coroutine side of a Task (used by the compiler).
class Task::promise_type {
public:
    promise_type() : state_(std::make_shared<State>()) {}
    /// Destroyed before its end (scheduler teardown): its awaiters are destroyed with it.
    ~promise_type();
    promise_type(const promise_type&) = delete;
    promise_type& operator=(const promise_type&) = delete;

    Task get_return_object() noexcept { return Task(state_); }
    std::suspend_never initial_suspend() const noexcept { return {}; }
    auto final_suspend() const noexcept { return FinalAwaiter{}; }
    void return_void() const noexcept {}
    void unhandled_exception() noexcept;

    /// Where this task's waits are queued: the current scene's.
    Scheduler& scheduler() const;
    detail::Resumer ResumerFor(std::coroutine_handle<> handle) const { return detail::Resumer(handle); }

private:
    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<promise_type> handle) const noexcept { Finish(handle); }
        void await_resume() const noexcept {}
    };
    static void Finish(std::coroutine_handle<promise_type> handle) noexcept;

    std::shared_ptr<State> state_;
    bool ended_ = false;
};

}  // namespace engine
