#pragma once
// Timed delay for tasks: `co_await Delay(1.0f);`.

#include "engine/async/Scheduler.h"

#include <coroutine>

namespace engine {

/// Awaitable delay of game time. Resumes on the main thread, in the routine step of the first
/// frame whose game time is at least the time the delay began plus `seconds`; delays due in the
/// same frame resume earliest due time first, equal due times in the order they began.
/// Delay(0) (or less) is never synchronous: it resumes in the next routine step, which is the
/// current frame's when the delay begins before that step (in Update, say).
struct Delay {
    float seconds = 0.0f;  ///< Game time to wait (s).

    explicit Delay(float s) : seconds(s) {}

    // The awaiter protocol; the promise supplies the scheduler and the guarded handle.
    bool await_ready() const noexcept { return false; }
    template <class Promise>
    void await_suspend(std::coroutine_handle<Promise> handle) const {
        handle.promise().scheduler().ScheduleAfter(seconds, handle.promise().ResumerFor(handle));
    }
    void await_resume() const noexcept {}
};

}  // namespace engine
