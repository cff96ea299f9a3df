#include "engine/vcam/CameraBrain.h"

#include "engine/core/Field.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/vcam/VirtualCamera.h"

namespace engine {

void CameraBrain::Reflect(FieldVisitor& v) {
    v("cameraTransform", cameraTransform);
    v("snapDistance", snapDistance);
}

VirtualCamera* CameraBrain::liveCamera() const {
    Scene* scene = sceneObject().scene();
    return scene ? VirtualCamera::Live(*scene) : nullptr;
}

Transform* CameraBrain::CameraTransform() {
    if (!cameraTransform) {
        Scene* scene = sceneObject().scene();
        if (SceneObject* main = scene ? scene->FindWithTag("MainCamera") : nullptr) cameraTransform = &main->transform();
    }
    return cameraTransform.get();
}

void CameraBrain::PlaceCamera() {
    VirtualCamera* vcam = liveCamera();
    Transform* camera = CameraTransform();
    if (!vcam || !camera) return;

    // Targets are compared with where they were a frame ago: a jump (a level start, a teleport,
    // a new target far away) cuts to the framing instead of sweeping the camera across the map.
    const Vector3 followNow = vcam->follow ? vcam->follow->position() : camera->position();
    const Vector3 lookAtNow = vcam->lookAt ? vcam->lookAt->position() : followNow;
    const bool jumped = glm::length(followNow - lastFollow_) > snapDistance ||
                        glm::length(lookAtNow - lastLookAt_) > snapDistance;
    const bool snap = !placed_ || jumped;
    lastFollow_ = followNow;
    lastLookAt_ = lookAtNow;
    placed_ = true;

    const CameraPose pose = vcam->Compute({camera->position(), camera->rotation()}, Time::deltaTime, snap);
    camera->SetPositionAndRotation(pose.position, pose.rotation);
}

}  // namespace engine
