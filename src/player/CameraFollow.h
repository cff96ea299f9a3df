#pragma once
// Keeps the camera turned towards a target after all frame updates; never moves it.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class Transform;
}

/// On the main camera.
class CameraFollow : public engine::Component {
public:
    engine::Ref<engine::Transform> target;     ///< The followed object.
    engine::Vector3 offset{0.0f};              ///< Camera minus target position when following started.
    engine::Ref<engine::Transform> startTransform;
    bool follow = false;
    float _distance = 7.0f;
    float _height = 0.0f;
    float _width = 0.3f;
    float _heightOffset = 0.25f;
    float _widthOffset = 0.25f;
    float _widthDamping = 5.0f;
    float _heightDamping = 5.0f;
    float _rotationDamping = 3.0f;

    void StartFollow(engine::Transform* theTarget);
    void StopFollow();

    void OnCreate() override;
    void LateUpdate() override;
    void Reflect(engine::FieldVisitor& v) override;
};
