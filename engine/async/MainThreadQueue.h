#pragma once
// Actions posted from any thread and run later on the main thread, in the scheduler's step.

#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace engine {

/// Thread-safe hand-off to the main thread: Post from anywhere, Drain on the main thread.
class MainThreadQueue {
public:
    using Action = std::function<void()>;

    /// The process-wide queue that every scene's Scheduler::RunDue drains.
    static MainThreadQueue& Default();

    MainThreadQueue() = default;
    MainThreadQueue(const MainThreadQueue&) = delete;
    MainThreadQueue& operator=(const MainThreadQueue&) = delete;

    /// Queues `action` to run on the main thread. Any thread.
    void Post(Action action);
    /// Runs, in posting order, the actions posted before the call; later posts wait for the next
    /// Drain. An action that throws is logged and the rest still run. Main thread. Returns how many ran.
    int Drain();
    /// Actions waiting to run.
    std::size_t size() const;

private:
    mutable std::mutex mutex_;
    std::vector<Action> actions_;
};

}  // namespace engine
