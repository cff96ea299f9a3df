#pragma once
// A tiny headless frame loop for the async tests: the scene steps around the routine step, with
// the clock advanced the way the game's loop does it (a float accumulated by 1/30 s a frame).

#include "engine/async/Scheduler.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

namespace asynctest {

/// Runs callbacks in the frame's Update or LateUpdate.
class Hooked : public engine::Component {
public:
    std::function<void()> onUpdate;
    std::function<void()> onLateUpdate;
    void Update() override {
        if (onUpdate) onUpdate();
    }
    void LateUpdate() override {
        if (onLateUpdate) onLateUpdate();
    }
};

/// Owns a scene and drives frames; frame N runs at Time::frameCount == N.
struct FrameLoopTest : ::testing::Test {
    std::unique_ptr<engine::Scene> scene = std::make_unique<engine::Scene>();
    std::thread::id mainThread = std::this_thread::get_id();
    bool inRoutineStep = false;

    void SetUp() override {
        engine::Time::Reset();
        engine::Log::SetStderr(false);
    }
    void TearDown() override {
        scene.reset();
        engine::Time::Reset();
        engine::Log::SetStderr(true);
    }

    engine::Scheduler& scheduler() { return scene->Get<engine::Scheduler>(); }

    /// Runs the current frame, then moves the clock to the next one.
    void Frame() {
        scene->RunStarts();
        scene->RunUpdate();
        inRoutineStep = true;
        scheduler().RunDue();
        inRoutineStep = false;
        scene->RunLateUpdate();
        scene->ApplyDestroys();
        engine::Time::time += engine::Time::deltaTime;
        ++engine::Time::frameCount;
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) Frame();
    }
    /// Runs frames until the clock shows frame `n` (which has not run yet).
    void RunUntilFrame(int n) {
        while (engine::Time::frameCount < n) Frame();
    }
};

/// Sets a flag when the coroutine frame holding it is destroyed.
struct FrameSentinel {
    bool* destroyed;
    explicit FrameSentinel(bool* flag) : destroyed(flag) {}
    FrameSentinel(const FrameSentinel&) = delete;
    ~FrameSentinel() { *destroyed = true; }
};

}  // namespace asynctest
