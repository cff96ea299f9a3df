#pragma once
// Where in the frame a subsystem's own step runs; subsystems add their steps to the type registry.

namespace engine {

/// Where in the frame a subsystem runs (the frame's order is fixed by the frame loop).
enum class FramePhase {
    AfterFixedUpdate,  ///< Once per physics step, after every FixedUpdate (collision and triggers).
    Routines,          ///< After Update: frame routines and timed continuations.
    AfterLateUpdate,   ///< After every LateUpdate (camera placement).
};
inline constexpr int kFramePhaseCount = 3;

}  // namespace engine
