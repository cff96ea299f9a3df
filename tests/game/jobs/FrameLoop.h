#pragma once
// A tiny scene run frame by frame, with the thread pool in threadless mode so that a job runs
// at a known point (the routine step of the frame it was queued in).

#include "engine/async/Scheduler.h"
#include "engine/async/ThreadPool.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

#include <gtest/gtest.h>

#include <string>

class FrameLoopTest : public ::testing::Test {
protected:
    static constexpr float kFrameTime = 1.0f / 30.0f;

    void SetUp() override {
        engine::Time::Reset();
        engine::ThreadPool::SetThreadless(true);
    }
    void TearDown() override {
        // Nothing queued here may run in a later test.
        engine::ThreadPool::RunPending();
        engine::ThreadPool::SetThreadless(false);
        engine::ThreadPool::WaitIdle();
    }

    /// One frame in the engine's order, game time advanced by `deltaTime` first.
    void Frame(float deltaTime = kFrameTime) {
        engine::Time::deltaTime = deltaTime;
        engine::Time::time += deltaTime;
        ++engine::Time::frameCount;
        scene.RunStarts();
        scene.RunUpdate();
        scheduler.RunDue();
        scene.RunLateUpdate();
        scene.ApplyDestroys();
    }

    /// Frames until `done` holds, at most `limit`; returns how many ran.
    template <class Done>
    int FramesUntil(Done done, int limit = 30) {
        int frames = 0;
        while (!done() && frames < limit) {
            Frame();
            ++frames;
        }
        return frames;
    }

    /// Top-level objects whose name starts with `prefix`.
    int CountObjects(const std::string& prefix) const {
        int count = 0;
        for (const auto& root : scene.roots()) {
            if (root->name.rfind(prefix, 0) == 0) ++count;
        }
        return count;
    }

    engine::Scene scene;
    engine::Scheduler& scheduler = scene.Get<engine::Scheduler>();
};
