/*
 * Turns the camera towards a point offset from the look-at target along world axes. The direction
 * starts at pose.position, so the body must have moved the pose first.
 */
#include "engine/vcam/TrackedOffsetAim.h"

#include "engine/core/Field.h"
#include "engine/core/Transform.h"

#include <glm/gtc/quaternion.hpp>

namespace engine {

void TrackedOffsetAim::Reflect(FieldVisitor& v) {
    v("trackedObjectOffset", trackedObjectOffset);
    v("damping", damping);
}

void TrackedOffsetAim::Apply(CameraPose& pose, const CameraTargets& targets, float deltaTime, bool snap) const {
    if (!targets.lookAt) return;
    const Vector3 toPoint = targets.lookAt->position() + trackedObjectOffset - pose.position;
    if (glm::dot(toPoint, toPoint) < Math::kVectorEpsilon) return;  // on the point itself: no direction
    const Quaternion wanted = Math::LookRotation(toPoint, Vector3(0.0f, 1.0f, 0.0f));
    // Interpolates along the arc between the rotations; normalising keeps rounding errors from
    // building up over frames.
    pose.rotation = snap ? wanted : glm::normalize(glm::slerp(pose.rotation, wanted, DampShare(damping, deltaTime)));
}

}  // namespace engine
