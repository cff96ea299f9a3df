/*
 * Keeps a scene's waiting coroutines and resumes them when the clock reaches them. Timed waits sit
 * in a heap, next-frame waits in a list tagged with the frame they began in, and routines in a
 * list of shared states. RunDue holds running_ while it works, which diverts new timed waits to
 * incoming_, so a coroutine it resumes cannot have its next wait end in the same pass. No lock
 * guards these members, hence the thread checks.
 */
#include "engine/async/Scheduler.h"

#include "engine/async/MainThreadQueue.h"
#include "engine/async/Routine.h"
#include "engine/async/RoutineState.h"
#include "engine/async/ThreadPool.h"
#include "engine/core/Time.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace engine {

Scheduler::Scheduler() : mainThread_(std::this_thread::get_id()) {}

Scheduler::~Scheduler() {
    // Anything a dying frame schedules lands in incoming_ and is discarded with the rest.
    running_ = true;
    // Moved to a local first: a destructor run by Stop may start or stop routines, and that must
    // not change the list being walked.
    auto routines = std::move(routines_);
    for (auto& r : routines) r->Stop();
    routines.clear();
    // Discarding a frame can queue further waits from its destructors, so the lists are emptied
    // again until nothing is left. The limit of eight rounds keeps frames that go on rescheduling
    // from looping for ever.
    for (int round = 0; round < 8; ++round) {
        auto timed = std::move(timed_);
        auto incoming = std::move(incoming_);
        auto frames = std::move(frameWaits_);
        timed_.clear();
        incoming_.clear();
        frameWaits_.clear();
        if (timed.empty() && incoming.empty() && frames.empty()) break;
        for (auto& w : timed) w.waiter.Discard();
        for (auto& w : incoming) w.waiter.Discard();
        for (auto& w : frames) w.waiter.Discard();
    }
}

// The standard heap functions keep the greatest element in front, so comparing by "later" puts the
// earliest wait there. Waits numbered 0, 1, 2 and due at 2.0, 1.5, 1.5 come out as 1, 2, 0.
bool Scheduler::Later(const TimedWait& a, const TimedWait& b) {
    if (a.due != b.due) return a.due > b.due;
    return a.order > b.order;
}

void Scheduler::CheckMainThread() const {
    if (std::this_thread::get_id() != mainThread_)
        throw std::logic_error("waits can only start on the main thread; hand work back through the MainThreadQueue");
}

void Scheduler::ScheduleAfter(float seconds, detail::Resumer waiter) {
    CheckMainThread();
    if (!(seconds > 0.0f)) seconds = 0.0f;  // also catches NaN
    TimedWait wait{static_cast<double>(Time::time) + static_cast<double>(seconds), nextOrder_++, std::move(waiter)};
    if (running_) {
        incoming_.push_back(std::move(wait));
    } else {
        PushTimed(std::move(wait));
    }
}

void Scheduler::ScheduleNextFrame(detail::Resumer waiter) {
    CheckMainThread();
    frameWaits_.push_back({Time::frameCount, std::move(waiter)});
}

void Scheduler::PushTimed(TimedWait wait) {
    timed_.push_back(std::move(wait));
    std::push_heap(timed_.begin(), timed_.end(), Later);
}

void Scheduler::RunDue() {
    CheckMainThread();
    if (running_) return;  // a continuation calling RunDue again must not drain recursively
    running_ = true;
    // A destructor does this so that a step that throws cannot leave running_ set, which would
    // turn every later RunDue into a no-op.
    struct Finish {
        Scheduler& s;
        ~Finish() {
            s.running_ = false;
            s.MergeIncoming();
        }
    } finish{*this};

    ThreadPool::RunPending();
    MainThreadQueue::Default().Drain();
    // Comes after the queues, so a routine whose owner a queued item has just destroyed or
    // deactivated is freed before the waits run.
    SweepRoutines();
    RunFrameWaits();
    RunTimedWaits();
}

void Scheduler::RunFrameWaits() {
    // Taken out whole, because resumed coroutines append to frameWaits_. A wait tagged 7 is kept
    // while frameCount is 7 and resumes at 8, or at 0 after a reset.
    auto waits = std::move(frameWaits_);
    frameWaits_.clear();
    std::vector<FrameWait> later;
    for (auto& w : waits) {
        // Not "<": a clock reset (a new run) must not strand a routine.
        if (w.frame != Time::frameCount) {
            w.waiter.Resume();
        } else {
            later.push_back(std::move(w));
        }
    }
    // Waits from before this RunDue keep their place ahead of the ones it scheduled.
    for (auto& w : frameWaits_) later.push_back(std::move(w));
    frameWaits_ = std::move(later);
}

void Scheduler::RunTimedWaits() {
    const double now = static_cast<double>(Time::time) + kDueTolerance;
    while (!timed_.empty() && timed_.front().due <= now) {
        std::pop_heap(timed_.begin(), timed_.end(), Later);
        detail::Resumer waiter = std::move(timed_.back().waiter);
        timed_.pop_back();
        waiter.Resume();
    }
}

void Scheduler::MergeIncoming() {
    auto incoming = std::move(incoming_);
    incoming_.clear();
    // Each wait keeps the order number it got when scheduled, so equal due times still resume in
    // that order.
    for (auto& w : incoming) PushTimed(std::move(w));
}

void Scheduler::SweepRoutines() {
    // Destroy the frames of routines whose owner died or was deactivated, promptly rather than
    // at their next wake (which may be never, for a routine waiting on a task).
    std::vector<std::shared_ptr<detail::RoutineState>> dead;
    // Finished routines leave the list here too: their root frame is gone, so CanRun is false.
    // Stopping waits until erase_if is done, since a destroyed frame's destructors may change
    // routines_.
    std::erase_if(routines_, [&](const std::shared_ptr<detail::RoutineState>& r) {
        if (r->running()) return false;
        if (r->CanRun()) return false;
        dead.push_back(r);
        return true;
    });
    for (auto& r : dead) r->Stop();
}

void Scheduler::Start(Component& owner, Routine routine) {
    CheckMainThread();
    Routine::Handle handle = routine.Release();
    if (!handle) return;
    if (owner.sceneObject().isTemplate() || !owner.sceneObject().activeInHierarchy()) {
        handle.destroy();
        Scene::ReportHookError(owner, "routine", "a routine cannot start while its object is inactive");
        return;
    }
    auto state = std::make_shared<detail::RoutineState>(owner, handle, *this);
    // Must be set before the first resume: the routine's first wait reads it to find the scheduler
    // and to build its Resumer.
    handle.promise().state_ = state.get();
    routines_.push_back(state);
    state->Resume(handle);
}

void Scheduler::StopAll(const Component& owner) {
    // Copy first: stopping destroys frames whose destructors may start routines.
    auto routines = routines_;
    for (auto& r : routines)
        if (r->owner().raw() == &owner) r->Stop();
    // A routine that stops its own owner's routines is still running and only marked, so it stays
    // listed until a later sweep.
    std::erase_if(routines_, [](const std::shared_ptr<detail::RoutineState>& r) { return r->stopped() && !r->running(); });
}

std::size_t Scheduler::pendingCount() const { return timed_.size() + incoming_.size() + frameWaits_.size(); }

std::size_t Scheduler::routineCount() const {
    return static_cast<std::size_t>(std::count_if(routines_.begin(), routines_.end(), [](const auto& r) {
        return !r->stopped() && !r->finished();
    }));
}

}  // namespace engine
