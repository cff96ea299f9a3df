#pragma once
// Timed wait for frame routines: `co_await WaitSeconds{2};`.

#include "engine/async/Scheduler.h"

#include <coroutine>

namespace engine {

/// Awaitable wait of game time for routines: resumes in the routine step of the first frame
/// at or after the time the wait began plus `seconds` (the rule of Delay), and, as every frame
/// wait, never in the frame it began: WaitSeconds{0} resumes in the next frame.
struct WaitSeconds {
    float seconds = 0.0f;  ///< Game time to wait (s).

    // The awaiter protocol; the promise supplies the scheduler and the guarded handle.
    bool await_ready() const noexcept { return false; }
    template <class Promise>
    void await_suspend(std::coroutine_handle<Promise> handle) const {
        auto& promise = handle.promise();
        // Any longer wait cannot be due in the frame it began.
        if (seconds > static_cast<float>(Scheduler::kDueTolerance)) {
            promise.scheduler().ScheduleAfter(seconds, promise.ResumerFor(handle));
        } else {
            promise.scheduler().ScheduleNextFrame(promise.ResumerFor(handle));
        }
    }
    void await_resume() const noexcept {}
};

}  // namespace engine
