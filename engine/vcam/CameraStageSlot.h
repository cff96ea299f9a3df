#pragma once
// The body or aim slot of a virtual camera: holds one stage of a kind that fits the slot, or none.

#include "engine/core/Field.h"
#include "engine/vcam/CameraStage.h"

#include <memory>

namespace engine {

/// An optional, typed stage. Level data writes {"kind": "FollowOffset", ...settings} or null.
class CameraStageSlot {
public:
    explicit CameraStageSlot(CameraStageRole role) : role_(role) {}
    CameraStageSlot(const CameraStageSlot& other) : role_(other.role_), stage_(other.stage_ ? other.stage_->Clone() : nullptr) {}
    CameraStageSlot& operator=(const CameraStageSlot& other) {
        if (this != &other) stage_ = other.stage_ ? other.stage_->Clone() : nullptr;
        return *this;
    }

    CameraStageRole role() const { return role_; }  ///< What the slot accepts.
    CameraStage* get() const { return stage_.get(); }  ///< The stage, or null when empty.
    /// Puts `stage` in the slot (null empties it); refused (false) when its role does not fit.
    bool Set(std::unique_ptr<CameraStage> stage);

    /// Names of the kinds that fit `role`, for messages ("TrackedObjectOffset or HardLookAt").
    static std::string KindsFor(CameraStageRole role);

private:
    CameraStageRole role_;
    std::unique_ptr<CameraStage> stage_;
};

template <>
struct FieldTraits<CameraStageSlot> {
    /// A new kind replaces the stage; the same kind or no "kind" key updates the settings in place
    /// (so a nested template can override one value).
    static void Read(CameraStageSlot& f, const nlohmann::json& v, ReadContext& ctx);
    static void Copy(CameraStageSlot& d, const CameraStageSlot& s, const CopyContext&) { d = s; }
    static void Write(const CameraStageSlot& f, nlohmann::json& out);
};

}  // namespace engine
