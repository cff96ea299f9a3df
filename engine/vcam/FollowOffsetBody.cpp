/*
 * Places the camera by damping its position towards the follow target plus a world-axis offset;
 * the target's rotation plays no part, and the pose's rotation is left to the aim.
 */
#include "engine/vcam/FollowOffsetBody.h"

#include "engine/core/Field.h"
#include "engine/core/Transform.h"

namespace engine {

void FollowOffsetBody::Reflect(FieldVisitor& v) {
    v("followOffset", followOffset);
    v("damping", damping);
}

void FollowOffsetBody::Apply(CameraPose& pose, const CameraTargets& targets, float deltaTime, bool snap) const {
    if (!targets.follow) return;
    const Vector3 wanted = targets.follow->position() + followOffset;
    pose.position = snap ? wanted : Math::Lerp(pose.position, wanted, DampShare(damping, deltaTime));
}

}  // namespace engine
