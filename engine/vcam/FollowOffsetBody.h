#pragma once
// Body stage: the camera sits at a fixed world-space offset from its follow target.

#include "engine/vcam/CameraStage.h"

namespace engine {

/// Keeps the camera at follow target + `followOffset`, approached with exponential damping.
class FollowOffsetBody final : public CameraStage {
public:
    Vector3 followOffset{0.0f, 0.0f, -10.0f};  ///< From the follow target to the camera, world axes (units).
    float damping = 1.0f;                      ///< Time constant of the approach (s); 0 snaps.

    CameraStageKind kind() const override { return CameraStageKind::FollowOffset; }
    CameraStageRole role() const override { return CameraStageRole::Body; }
    void Reflect(FieldVisitor& visitor) override;
    std::unique_ptr<CameraStage> Clone() const override { return std::make_unique<FollowOffsetBody>(*this); }
    void Apply(CameraPose& pose, const CameraTargets& targets, float deltaTime, bool snap) const override;
};

}  // namespace engine
