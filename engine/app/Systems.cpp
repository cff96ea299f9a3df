// The subsystems that take part in every frame, each at its place in the frame's order.

#include "engine/async/Scheduler.h"
#include "engine/core/FrameSystems.h"
#include "engine/core/Scene.h"

namespace engine {

CONTORT_FRAME_SYSTEM(FramePhase::Routines, [](Scene& scene) { scene.Get<Scheduler>().RunDue(); });

}  // namespace engine
