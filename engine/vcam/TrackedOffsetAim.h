#pragma once
// Aim stage: the camera looks at its look-at target shifted by a world-space offset.

#include "engine/vcam/CameraStage.h"

namespace engine {

/// Turns the camera towards look-at target + `trackedObjectOffset` (world up), with damping.
class TrackedOffsetAim final : public CameraStage {
public:
    Vector3 trackedObjectOffset{0.0f};  ///< From the look-at target to the point looked at, world axes (units).
    float damping = 0.5f;               ///< Time constant of the turn (s); 0 snaps.

    CameraStageKind kind() const override { return CameraStageKind::TrackedObjectOffset; }
    CameraStageRole role() const override { return CameraStageRole::Aim; }
    void Reflect(FieldVisitor& visitor) override;
    std::unique_ptr<CameraStage> Clone() const override { return std::make_unique<TrackedOffsetAim>(*this); }
    void Apply(CameraPose& pose, const CameraTargets& targets, float deltaTime, bool snap) const override;
};

}  // namespace engine
