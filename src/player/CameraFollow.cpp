/*
 * Turns the camera towards a target in LateUpdate, between StartFollow and StopFollow. The
 * camera's position is only read, to record the offset at the start.
 */
#include "player/CameraFollow.h"

#include "engine/core/Field.h"
#include "engine/core/Transform.h"

void CameraFollow::OnCreate() {
    follow = false;
    startTransform = engine::Ref<engine::Transform>(&transform());
}

void CameraFollow::StartFollow(engine::Transform* theTarget) {
    // A null target is ignored, so a follow already in progress carries on with its old target.
    if (!theTarget) return;
    _height = 1.7f;
    target = engine::Ref<engine::Transform>(theTarget);
    offset = transform().position() - theTarget->position();
    follow = true;
}

void CameraFollow::StopFollow() {
    target.reset();
    follow = false;
}

void CameraFollow::LateUpdate() {
    // Both are tested because the flag can still be set while the target reference is empty.
    if (!follow || !target) return;
    transform().LookAt(target->position(), engine::Vector3(0, 1, 0));
}

void CameraFollow::Reflect(engine::FieldVisitor& v) {
    v("_distance", _distance);
    v("_height", _height);
    v("_width", _width);
    v("_heightOffset", _heightOffset);
    v("_widthOffset", _widthOffset);
    v("_widthDamping", _widthDamping);
    v("_heightDamping", _heightDamping);
    v("_rotationDamping", _rotationDamping);
}
