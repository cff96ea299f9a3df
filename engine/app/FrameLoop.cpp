/*
 * Advances the global clock, runs as many fixed steps as the accumulated time covers, then runs
 * the once-a-frame phases. Time left over stays in the accumulator for a later frame, so a frame
 * may run no fixed step or several. Code called in each phase reads its timing from the Time
 * globals, which must therefore be set before that phase runs.
 */
#include "engine/app/FrameLoop.h"

#include "engine/core/TypeRegistry.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

namespace engine {

void FrameLoop::Tick(float dt, float realDt) {
    // The first frame shows time 0 and leaves frameCount alone, but its dt still counts towards
    // the fixed steps.
    if (firstFrame_) {
        firstFrame_ = false;
    } else {
        elapsed_ += dt;
        ++Time::frameCount;
    }
    Time::time = static_cast<float>(elapsed_);
    Time::deltaTime = dt;
    Time::unscaledDeltaTime = realDt >= 0.0f ? realDt : dt;

    if (readInput) readInput();

    accumulator_ += dt;
    // A tiny tolerance keeps 1/30 s frames from drifting into an extra step by rounding.
    while (accumulator_ >= Time::fixedDeltaTime - 1e-7) {
        accumulator_ -= Time::fixedDeltaTime;
        Time::deltaTime = Time::fixedDeltaTime;
        scene_.RunFixedUpdate();
        TypeRegistry::Shared().RunFrameSystems(FramePhase::AfterFixedUpdate, scene_);
    }
    // The fixed steps left their own step length in deltaTime; the updates need the frame's.
    Time::deltaTime = dt;

    scene_.RunStarts();
    scene_.RunUpdate();
    TypeRegistry::Shared().RunFrameSystems(FramePhase::Routines, scene_);
    scene_.RunLateUpdate();
    TypeRegistry::Shared().RunFrameSystems(FramePhase::AfterLateUpdate, scene_);
    if (render) render();
    scene_.ApplyDestroys();
}

}  // namespace engine
