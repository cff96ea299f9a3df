/*
 * Creates the stage object for a kind and computes the share of a damped step.
 */
#include "engine/vcam/CameraStage.h"

#include "engine/vcam/FollowOffsetBody.h"
#include "engine/vcam/HardLookAtAim.h"
#include "engine/vcam/TrackedOffsetAim.h"

#include <cmath>

namespace engine {

std::unique_ptr<CameraStage> CameraStage::Create(CameraStageKind kind) {
    switch (kind) {
        case CameraStageKind::FollowOffset: return std::make_unique<FollowOffsetBody>();
        case CameraStageKind::TrackedObjectOffset: return std::make_unique<TrackedOffsetAim>();
        case CameraStageKind::HardLookAt: return std::make_unique<HardLookAtAim>();
    }
    return nullptr;
}

// The remainder exp(-deltaTime / damping) multiplies over steps, so two half steps leave as much
// as one whole step. With damping 0.5, a step of 0.1 gives 1 - exp(-0.2), about 0.18.
float CameraStage::DampShare(float damping, float deltaTime) {
    if (damping <= 0.0f) return 1.0f;
    if (deltaTime <= 0.0f) return 0.0f;
    return 1.0f - std::exp(-deltaTime / damping);
}

}  // namespace engine
