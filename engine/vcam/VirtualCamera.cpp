/*
 * Computes a camera's pose from its two stages and picks the live camera of a scene. Enabled
 * cameras enter themselves in a per-scene list and leave it when disabled. Live scans that list by
 * priority, while Compute works on a copy of the current pose and changes neither the camera nor
 * its stages.
 */
#include "engine/vcam/VirtualCamera.h"

#include "engine/core/Field.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"

#include <algorithm>

namespace engine {

namespace {

/// The enabled virtual cameras of one scene, so the brain need not search the scene every frame.
struct VirtualCameraList final : Service {
    std::vector<Ref<VirtualCamera>> cameras;
    // Starts at 1, above the 0 of a camera that has never been listed.
    std::uint64_t nextOrder = 1;
};

}  // namespace

void VirtualCamera::Reflect(FieldVisitor& v) {
    v("follow", follow);
    v("lookAt", lookAt);
    v("priority", priority);
    v("body", body_);
    v("aim", aim_);
}

bool VirtualCamera::SetBody(std::unique_ptr<CameraStage> stage) {
    // Read before the move below, which leaves the pointer empty. The fallback for null never
    // reaches the message, because an empty stage is always accepted.
    const CameraStageKind kind = stage ? stage->kind() : CameraStageKind::FollowOffset;
    if (body_.Set(std::move(stage))) return true;
    Log::Error("VirtualCamera on \"" + sceneObject().name + "\": a " + EnumName(kind) +
               " stage cannot be the body (expected " + CameraStageSlot::KindsFor(CameraStageRole::Body) + ")");
    return false;
}

bool VirtualCamera::SetAim(std::unique_ptr<CameraStage> stage) {
    const CameraStageKind kind = stage ? stage->kind() : CameraStageKind::TrackedObjectOffset;
    if (aim_.Set(std::move(stage))) return true;
    Log::Error("VirtualCamera on \"" + sceneObject().name + "\": a " + EnumName(kind) +
               " stage cannot be the aim (expected " + CameraStageSlot::KindsFor(CameraStageRole::Aim) + ")");
    return false;
}

CameraPose VirtualCamera::Compute(const CameraPose& current, float deltaTime, bool snap) const {
    CameraPose pose = current;
    const CameraTargets targets{follow.get(), lookAt.get()};
    // The body goes first because the aim measures its direction from pose.position; swapped, it
    // would aim from the old place.
    if (body_.get()) body_.get()->Apply(pose, targets, deltaTime, snap);
    if (aim_.get()) aim_.get()->Apply(pose, targets, deltaTime, snap);
    return pose;
}

void VirtualCamera::OnEnable() {
    Scene* scene = sceneObject().scene();
    if (!scene) return;
    auto& list = scene->Get<VirtualCameraList>();
    enabledOrder_ = list.nextOrder++;
    list.cameras.push_back(Ref<VirtualCamera>(this));
}

void VirtualCamera::OnDisable() {
    Scene* scene = sceneObject().scene();
    if (!scene) return;
    auto& c = scene->Get<VirtualCameraList>().cameras;
    // Also drops references that have become null, so the list does not gather dead entries.
    c.erase(std::remove_if(c.begin(), c.end(), [this](const Ref<VirtualCamera>& r) { return !r || r.get() == this; }),
            c.end());
}

VirtualCamera* VirtualCamera::Live(Scene& scene) {
    auto* list = scene.TryGet<VirtualCameraList>();
    if (!list) return nullptr;
    VirtualCamera* best = nullptr;
    for (const Ref<VirtualCamera>& r : list->cameras) {
        VirtualCamera* c = r.get();
        if (!c || !c->isActiveAndEnabled()) continue;
        // Between two cameras of priority 10, enabled as numbers 3 and 5, number 5 wins.
        if (!best || c->priority > best->priority ||
            (c->priority == best->priority && c->enabledOrder_ > best->enabledOrder_))
            best = c;
    }
    return best;
}

}  // namespace engine
