#pragma once
// Puts the main camera where the live virtual camera frames it, after all frame updates.

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Transform;
class VirtualCamera;

/// Moves the main camera's transform in LateUpdate; on the camera itself or anywhere in the scene.
class CameraBrain : public Component {
public:
    Ref<Transform> cameraTransform;  ///< The camera to move; unset: the object tagged "MainCamera".
    float snapDistance = 10.0f;      ///< A target that moves farther in one frame cuts instead of gliding (units).

    /// The virtual camera framing the shot now, or null.
    VirtualCamera* liveCamera() const;
    /// Cuts to the framing on the next placement instead of gliding (for example after a level load).
    void SnapNextFrame() { placed_ = false; }
    /// One placement of the camera (what LateUpdate does).
    void PlaceCamera();

    void Reflect(FieldVisitor& visitor) override;
    void LateUpdate() override { PlaceCamera(); }

private:
    Transform* CameraTransform();

    bool placed_ = false;     // a placement has happened since the start or the last SnapNextFrame
    Vector3 lastFollow_{0.0f};
    Vector3 lastLookAt_{0.0f};
};

}  // namespace engine
