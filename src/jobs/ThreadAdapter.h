#pragma once

#include "engine/async/Routine.h"
#include "engine/core/Component.h"

#include <atomic>
#include <functional>
#include <memory>

/// Main-thread end of one background job: from its first frame it polls every 0.05 s of game
/// time for the job's hand-back, runs it, and destroys its own scene object. One per job,
/// never reused; it survives scene loads while it waits.
class ThreadAdapter : public engine::Component {
public:
    /// What the job's thread and the main thread share. The job holds it as well as the
    /// component, so a job that ends after the component is gone never touches freed memory.
    struct Channel {
        /// True while no result is waiting. Its release store publishes `theAction`.
        std::atomic<bool> waitCall{true};
        /// The main-thread step to run once the job is done; written before `waitCall` drops.
        std::function<void()> theAction;
        /// False once the dispatcher's scene object has been destroyed.
        std::atomic<bool> exists{true};
    };

    /// A job's reference to its dispatcher; an empty handle means the job has none.
    class Handle {
    public:
        Handle() = default;
        /// Handle on `channel`.
        explicit Handle(std::shared_ptr<Channel> channel) : channel_(std::move(channel)) {}
        /// True when the handle refers to a dispatcher.
        explicit operator bool() const { return channel_ != nullptr; }
        /// The dispatcher's scene object has not been destroyed. Any thread.
        bool Exists() const;
        /// Hands `action` to the dispatcher, to run on the main thread. Any thread; once per job.
        void ExecuteOnUi(std::function<void()> action) const;

    private:
        std::shared_ptr<Channel> channel_;
    };

    /// Game time between two polls (s).
    static constexpr float kPollInterval = 0.05f;
    /// Dispatchers created in this process so far; numbers their names. Main thread only.
    static inline int x = 0;

    /// Names the object "ThreadAdapter-<x>" and keeps it through scene loads.
    void OnCreate() override;
    /// Starts the polling routine; its first poll runs at once.
    void OnStart() override;
    /// Tells a job still running that the dispatcher is gone.
    void OnDestroy() override;

    /// Stores `action` and then lowers `waitCall` (release): a poll that sees the flag down sees
    /// the action and everything it captured. Any thread; once per job.
    void ExecuteOnUi(std::function<void()> action);
    /// True while no result is waiting.
    bool waitCall() const;
    /// The job-side handle of this dispatcher.
    Handle handle() const { return Handle(channel_); }

private:
    engine::Routine Poll();

    std::shared_ptr<Channel> channel_ = std::make_shared<Channel>();
};
