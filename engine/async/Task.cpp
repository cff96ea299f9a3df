#include "engine/async/Task.h"

#include "engine/async/Scheduler.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

#include <exception>
#include <string>

namespace engine {

Task::promise_type::~promise_type() {
    if (ended_) return;
    // Never finished and never will: whoever waits for it would wait for ever, so it goes too.
    auto awaiters = std::move(state_->awaiters);
    state_->awaiters.clear();
    for (auto& a : awaiters) a.Discard();
}

void Task::promise_type::unhandled_exception() noexcept {
    state_->failed = true;
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("Task failed: ") + e.what());
    } catch (...) {
        Log::Error("Task failed: unknown exception");
    }
}

Scheduler& Task::promise_type::scheduler() const { return Scene::Current().Get<Scheduler>(); }

void Task::promise_type::Finish(std::coroutine_handle<promise_type> handle) noexcept {
    promise_type& p = handle.promise();
    p.ended_ = true;
    std::shared_ptr<State> state = p.state_;
    state->done = true;
    auto awaiters = std::move(state->awaiters);
    state->awaiters.clear();
    // Free the frame before the awaiters go on, so a long chain of tasks does not pile up frames.
    handle.destroy();
    for (auto& a : awaiters) a.Resume();
}

}  // namespace engine
