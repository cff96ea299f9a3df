#pragma once
// Aim stage: the camera looks straight at its look-at target.

#include "engine/vcam/CameraStage.h"

namespace engine {

/// Points the camera at the look-at target's position every frame (world up), without damping.
class HardLookAtAim final : public CameraStage {
public:
    CameraStageKind kind() const override { return CameraStageKind::HardLookAt; }
    CameraStageRole role() const override { return CameraStageRole::Aim; }
    std::unique_ptr<CameraStage> Clone() const override { return std::make_unique<HardLookAtAim>(*this); }
    void Apply(CameraPose& pose, const CameraTargets& targets, float deltaTime, bool snap) const override;
};

}  // namespace engine
