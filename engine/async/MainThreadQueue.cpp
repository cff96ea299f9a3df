/*
 * Collects callbacks under a mutex and runs them in batches on the thread that calls Drain.
 */
#include "engine/async/MainThreadQueue.h"

#include "engine/core/Log.h"

#include <exception>
#include <string>

namespace engine {

MainThreadQueue& MainThreadQueue::Default() {
    static MainThreadQueue queue;
    return queue;
}

void MainThreadQueue::Post(Action action) {
    // Calling an empty std::function would throw during Drain.
    if (!action) return;
    std::lock_guard lock(mutex_);
    actions_.push_back(std::move(action));
}

int MainThreadQueue::Drain() {
    std::vector<Action> batch;
    {
        std::lock_guard lock(mutex_);
        // Taking the batch out lets actions run without the lock, so an action may call Post
        // without deadlocking.
        batch.swap(actions_);
    }
    for (auto& action : batch) {
        try {
            action();
        } catch (const std::exception& e) {
            Log::Error(std::string("Main-thread action failed: ") + e.what());
        } catch (...) {
            Log::Error("Main-thread action failed: unknown exception");
        }
    }
    // Actions that threw are counted too.
    return static_cast<int>(batch.size());
}

std::size_t MainThreadQueue::size() const {
    std::lock_guard lock(mutex_);
    return actions_.size();
}

}  // namespace engine
