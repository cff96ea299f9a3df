/*
 * Turns the camera fully towards its target on each call, ignoring deltaTime and snap; a near-zero
 * distance gives no direction, so the old rotation stays.
 */
#include "engine/vcam/HardLookAtAim.h"

#include "engine/core/Transform.h"

namespace engine {

void HardLookAtAim::Apply(CameraPose& pose, const CameraTargets& targets, float deltaTime, bool snap) const {
    if (!targets.lookAt) return;
    const Vector3 toTarget = targets.lookAt->position() - pose.position;
    if (glm::dot(toTarget, toTarget) < Math::kVectorEpsilon) return;
    pose.rotation = Math::LookRotation(toTarget, Vector3(0.0f, 1.0f, 0.0f));
}

}  // namespace engine
