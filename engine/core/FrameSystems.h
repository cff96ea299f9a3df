#pragma once
// Subsystems that take part in every frame register here, so the frame loop needs no list of them.

#include "engine/core/TypeRegistry.h"

#include <functional>
#include <vector>

namespace engine {

class Scene;

/// Where in the frame a subsystem runs (the frame's order is fixed by the frame loop).
enum class FramePhase {
    AfterFixedUpdate,  ///< Once per physics step, after every FixedUpdate (collision and triggers).
    Routines,          ///< After Update: frame routines and timed continuations.
    AfterLateUpdate,   ///< After every LateUpdate (camera placement).
};

/// Registry of per-frame subsystem steps, in registration order within a phase.
class FrameSystems {
public:
    using Step = std::function<void(Scene&)>;
    static void Add(FramePhase phase, Step step);
    static void Run(FramePhase phase, Scene& scene);
};

}  // namespace engine

/// Registers a frame step from a subsystem's source file.
#define CONTORT_FRAME_SYSTEM(PHASE, ...)                                                      \
    [[maybe_unused]] static const bool CONTORT_CONCAT(contortFrameSystem_, __LINE__) = [] {   \
        ::engine::FrameSystems::Add(PHASE, __VA_ARGS__);                                      \
        return true;                                                                          \
    }()
