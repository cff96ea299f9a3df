/*
 * Connects coroutine frames to the scheduler. StartRoutine hands a frame to the scene's Scheduler;
 * awaiting a nested routine copies the parent's state pointer into the child and jumps into it,
 * and the child's final suspend jumps back. Waits at every depth therefore share one RoutineState,
 * through which they are queued and guarded.
 */
#include "engine/async/Routine.h"

#include "engine/async/RoutineState.h"
#include "engine/async/Scheduler.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

#include <string>

namespace engine {

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (handle_) handle_.destroy();
        handle_ = other.Release();
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();
}

std::coroutine_handle<> Routine::Awaiter::await_suspend(Handle parent) const noexcept {
    promise_type& c = child.promise();
    c.state_ = parent.promise().state_;
    c.parent_ = parent;
    return child;  // runs the nested routine now, on this stack
}

void Routine::Awaiter::await_resume() const {
    // The throw comes out of the parent's co_await expression, so the parent can catch it there.
    if (child && child.promise().error_) std::rethrow_exception(child.promise().error_);
}

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(Handle handle) const noexcept {
    // A nested routine goes back to its parent; the outermost one stays suspended at its end
    // until its state destroys it.
    if (auto parent = handle.promise().parent_) return parent;
    return std::noop_coroutine();
}

void Routine::promise_type::unhandled_exception() noexcept {
    if (parent_) {
        error_ = std::current_exception();
        return;
    }
    std::string what;
    try {
        throw;
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
        what = "unknown exception";
    }
    // The routine may have destroyed its own owner before it threw, so the component is named only
    // while it lives.
    if (state_ && state_->owner()) {
        Scene::ReportHookError(*state_->owner(), "routine", what);
    } else {
        Log::Error("Routine failed: " + what);
    }
}

Scheduler& Routine::promise_type::scheduler() const { return state_->scheduler(); }

detail::Resumer Routine::promise_type::ResumerFor(std::coroutine_handle<> handle) const {
    // The wait shares ownership of the state, which therefore stays valid even after the scheduler
    // has dropped the routine from its list.
    return detail::Resumer(handle, state_->shared_from_this());
}

void StartRoutine(Component& owner, Routine routine) {
    Scene* scene = owner.sceneObject().scene();
    if (!scene) {
        Scene::ReportHookError(owner, "routine", "a routine cannot start on a template object");
        return;
    }
    scene->Get<Scheduler>().Start(owner, std::move(routine));
}

void StopAllRoutines(Component& owner) {
    Scene* scene = owner.sceneObject().scene();
    if (!scene) return;
    if (Scheduler* scheduler = scene->TryGet<Scheduler>()) scheduler->StopAll(owner);
}

}  // namespace engine
