/*
 * Has the Routines phase of each frame call RunDue on the scene's own Scheduler, fetched anew
 * every time.
 */
#include "engine/async/AsyncTypes.h"

#include "engine/async/Scheduler.h"
#include "engine/core/Scene.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

void RegisterAsyncTypes(TypeRegistry& types) {
    types.FrameSystem(FramePhase::Routines, "routines", [](Scene& scene) { scene.Get<Scheduler>().RunDue(); });
}

}  // namespace engine
