#pragma once
// One frame, in a fixed order: input, physics steps, starts, updates, routines, late updates,
// render, destroys.

#include <functional>

namespace engine {

class Scene;

/// Drives a scene frame by frame; the app and scene tests share it.
class FrameLoop {
public:
    explicit FrameLoop(Scene& scene) : scene_(scene) {}

    std::function<void()> readInput;  ///< Step 1: window events, the input script or the bot.
    std::function<void()> render;     ///< Step 7: cameras, then the UI.

    /// Runs one frame lasting `dt` seconds of game time; `realDt` is how long it really took on
    /// the clock (s), when that differs (a capped or scripted step); negative: the same as `dt`.
    void Tick(float dt, float realDt = -1.0f);

    /// Game time from the start of the run, counted in whole frames when the frame time is fixed.
    double elapsed() const { return elapsed_; }

private:
    Scene& scene_;
    double elapsed_ = 0.0;
    double accumulator_ = 0.0;
    bool firstFrame_ = true;
};

}  // namespace engine
