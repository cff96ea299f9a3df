#pragma once
// One stage of a virtual camera: the body places it, the aim turns it.

#include "engine/core/EnumNames.h"
#include "engine/core/Math.h"

#include <memory>

namespace engine {

class FieldVisitor;
class Transform;

/// The kinds of stage level data can name.
enum class CameraStageKind {
    FollowOffset,         ///< Body: holds the camera at an offset from the follow target.
    TrackedObjectOffset,  ///< Aim: looks at the look-at target shifted by an offset.
    HardLookAt,           ///< Aim: looks straight at the look-at target, no damping.
};

/// Which slot of a virtual camera a stage fills.
enum class CameraStageRole {
    Body,  ///< Sets the camera's position.
    Aim,   ///< Sets the camera's rotation.
};

/// Where a camera is and where it looks (world space).
struct CameraPose {
    Vector3 position{0.0f};                  ///< Units.
    Quaternion rotation = Math::Identity();
};

/// The targets a stage works from; either may be null.
struct CameraTargets {
    const Transform* follow = nullptr;  ///< What the body follows.
    const Transform* lookAt = nullptr;  ///< What the aim looks at.
};

/// Base of the body and aim stages; each kind is its own class, so callers may test the type.
class CameraStage {
public:
    virtual ~CameraStage() = default;

    virtual CameraStageKind kind() const = 0;  ///< The kind, as level data names it.
    virtual CameraStageRole role() const = 0;  ///< Body or aim.
    /// The stage's settings (everything but the kind), for level data.
    virtual void Reflect(FieldVisitor& visitor) {}
    virtual std::unique_ptr<CameraStage> Clone() const = 0;

    /// Moves `pose` towards this stage's framing of `targets` over `deltaTime` seconds, or all
    /// the way when `snap`. A stage without its target leaves the pose alone.
    virtual void Apply(CameraPose& pose, const CameraTargets& targets, float deltaTime, bool snap) const = 0;

    /// A new stage of `kind` with its default settings.
    static std::unique_ptr<CameraStage> Create(CameraStageKind kind);

protected:
    /// Share of the remaining gap closed in `deltaTime` by an exponential approach whose time
    /// constant is `damping` seconds (0 closes it at once).
    static float DampShare(float damping, float deltaTime);
};

}  // namespace engine

CONTORT_ENUM_NAMES(engine::CameraStageKind, {engine::CameraStageKind::FollowOffset, "FollowOffset"},
                   {engine::CameraStageKind::TrackedObjectOffset, "TrackedObjectOffset"},
                   {engine::CameraStageKind::HardLookAt, "HardLookAt"});
