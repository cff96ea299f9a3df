#pragma once
// The scene's clock-driven waits: timed waits ordered by game time, next-frame waits, and the
// routines started on the scene's components. Drained once per frame, on the main thread.

#include "engine/async/Resumer.h"
#include "engine/core/Scene.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace engine {

class Component;
class Routine;
namespace detail {
class RoutineState;
}

/// Per-scene service (`Scene::Current().Get<Scheduler>()`) that resumes waiting tasks and routines.
///
/// RunDue, once per frame after the frame's updates, does in this order: the thread pool's
/// threadless work items, the main-thread queue, the next-frame waits, then the timed waits
/// that are due, earliest due time first and equal due times in the order they were scheduled.
/// Anything scheduled while RunDue runs waits for the next RunDue, even a wait of 0 s.
/// Timed waits read Time::time and next-frame waits Time::frameCount, so the frame loop moves
/// both before a frame's steps. Main thread only.
class Scheduler : public Service {
public:
    /// Game-clock slack (s) within which a due time counts as reached: absorbs the float
    /// rounding of an accumulated clock, far below one frame.
    static constexpr double kDueTolerance = 1e-4;

    Scheduler();
    /// Destroys every waiting coroutine frame (tasks and routines) without resuming it.
    ~Scheduler() override;
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    /// The frame loop's routine step (after Update, before LateUpdate).
    void RunDue();

    /// Resumes `waiter` in the first RunDue whose frame time is at least now + `seconds`.
    /// Zero, negative or not-a-number waits for the next RunDue; infinity never resumes.
    void ScheduleAfter(float seconds, detail::Resumer waiter);
    /// Resumes `waiter` in the RunDue of the next frame (by Time::frameCount).
    void ScheduleNextFrame(detail::Resumer waiter);

    /// Starts `routine` on `owner` and runs it to its first wait. See StartRoutine.
    void Start(Component& owner, Routine routine);
    /// Stops every routine started on `owner`.
    void StopAll(const Component& owner);

    /// Waits not yet resumed (timed and next-frame).
    std::size_t pendingCount() const;
    /// Routines started and not yet finished or stopped.
    std::size_t routineCount() const;

private:
    struct TimedWait {
        double due;
        std::uint64_t order;
        detail::Resumer waiter;
    };
    struct FrameWait {
        int frame;
        detail::Resumer waiter;
    };
    static bool Later(const TimedWait& a, const TimedWait& b);

    void CheckMainThread() const;
    void PushTimed(TimedWait wait);
    void RunFrameWaits();
    void RunTimedWaits();
    void SweepRoutines();
    void MergeIncoming();

    std::vector<TimedWait> timed_;     // min-heap on (due, order)
    std::vector<TimedWait> incoming_;  // scheduled during RunDue: joins after it
    std::vector<FrameWait> frameWaits_;
    std::vector<std::shared_ptr<detail::RoutineState>> routines_;
    std::uint64_t nextOrder_ = 0;
    bool running_ = false;
    std::thread::id mainThread_;
};

}  // namespace engine
