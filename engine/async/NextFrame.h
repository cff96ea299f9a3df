#pragma once
// One-frame wait: `co_await NextFrame{};`.

#include "engine/async/Scheduler.h"

#include <coroutine>

namespace engine {

/// Awaitable that resumes in the routine step of the next frame (by Time::frameCount), on the
/// main thread; waits begun in the same frame resume in the order they began.
struct NextFrame {
    // The awaiter protocol; the promise supplies the scheduler and the guarded handle.
    bool await_ready() const noexcept { return false; }
    template <class Promise>
    void await_suspend(std::coroutine_handle<Promise> handle) const {
        handle.promise().scheduler().ScheduleNextFrame(handle.promise().ResumerFor(handle));
    }
    void await_resume() const noexcept {}
};

}  // namespace engine
