#pragma once
// A camera framing: what to follow and look at, through an optional body and an optional aim stage.

#include "engine/core/Component.h"
#include "engine/vcam/CameraStageSlot.h"

#include <cstdint>
#include <memory>

namespace engine {

class Scene;
class Transform;

/// One framing the brain can put the main camera in; the highest priority enabled one is live.
class VirtualCamera : public Component {
public:
    Ref<Transform> follow;  ///< Target of the body stage.
    Ref<Transform> lookAt;  ///< Target of the aim stage.
    int priority = 10;      ///< The live camera is the enabled one with the highest value.

    /// The body stage (sets the position), or null; test its type with dynamic_cast.
    CameraStage* body() const { return body_.get(); }
    /// The aim stage (sets the rotation), or null; test its type with dynamic_cast.
    CameraStage* aim() const { return aim_.get(); }
    /// Replaces the body stage (null removes it); false (logged) for an aim-only kind.
    bool SetBody(std::unique_ptr<CameraStage> stage);
    /// Replaces the aim stage (null removes it); false (logged) for a body-only kind.
    bool SetAim(std::unique_ptr<CameraStage> stage);

    /// The pose this framing gives a camera now at `current`: body first, then aim from the new place.
    CameraPose Compute(const CameraPose& current, float deltaTime, bool snap) const;

    /// The live virtual camera of `scene`: highest priority among the enabled ones, the most
    /// recently enabled on a tie; null when there is none.
    static VirtualCamera* Live(Scene& scene);

    void Reflect(FieldVisitor& visitor) override;
    void OnEnable() override;
    void OnDisable() override;

private:
    CameraStageSlot body_{CameraStageRole::Body};
    CameraStageSlot aim_{CameraStageRole::Aim};
    std::uint64_t enabledOrder_ = 0;
};

}  // namespace engine
