/*
 * Carries one closure from a background job to the main thread through a shared channel. The job
 * stores the closure and lowers a flag; the polling routine, started with the component, sees the
 * flag down, moves the closure out, runs it and destroys the scene object. OnDestroy then marks
 * the channel, so a job that still holds a handle can tell that its dispatcher is gone.
 */
#include "jobs/ThreadAdapter.h"

#include "engine/async/WaitSeconds.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

#include <exception>
#include <string>
#include <utility>

bool ThreadAdapter::Handle::Exists() const { return channel_ && channel_->exists.load(std::memory_order_acquire); }

void ThreadAdapter::Handle::ExecuteOnUi(std::function<void()> action) const {
    if (!channel_) return;
    // The action must be stored before the flag drops: with the order reversed, the poll could
    // move out an empty or half-written action.
    channel_->theAction = std::move(action);
    channel_->waitCall.store(false, std::memory_order_release);
}

void ThreadAdapter::OnCreate() {
    engine::SceneObject& object = sceneObject();
    if (engine::Scene* scene = object.scene()) scene->KeepAcrossSceneLoads(object);
    object.name = "ThreadAdapter-" + std::to_string(x);
    ++x;
}

void ThreadAdapter::OnStart() { engine::StartRoutine(*this, Poll()); }

void ThreadAdapter::OnDestroy() { channel_->exists.store(false, std::memory_order_release); }

void ThreadAdapter::ExecuteOnUi(std::function<void()> action) { handle().ExecuteOnUi(std::move(action)); }

bool ThreadAdapter::waitCall() const { return channel_->waitCall.load(std::memory_order_acquire); }

engine::Routine ThreadAdapter::Poll() {
    // The acquire load pairs with ExecuteOnUi's release store.
    while (channel_->waitCall.load(std::memory_order_acquire)) co_await engine::WaitSeconds{kPollInterval};
    std::function<void()> action = std::move(channel_->theAction);
    try {
        // An empty action is skipped, and the object is destroyed all the same.
        if (action) action();
    } catch (const std::exception& e) {
        engine::Log::Error(name() + ": the hand-back of a background job failed: " + e.what());
    } catch (...) {
        engine::Log::Error(name() + ": the hand-back of a background job failed");
    }
    // Gone even when the hand-back failed: a dispatcher serves exactly one job.
    engine::SceneObject& object = sceneObject();
    if (engine::Scene* scene = object.scene()) scene->Destroy(object);
}
