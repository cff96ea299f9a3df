/*
 * Turns a clip's curve paths into bone references once, so that sampling pairs curve and bone by
 * index alone; Bind has to come before Sample, which does nothing without a clip.
 */
#include "engine/anim/ClipBinding.h"

#include "engine/anim/AnimationClip.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"

namespace engine {

void ClipBinding::Bind(std::shared_ptr<const AnimationClip> clip, Transform& root, const std::string& owner) {
    clip_ = std::move(clip);
    bones_.clear();
    // Set before the null check, so binding no clip counts as bound too.
    bound_ = true;
    if (!clip_) return;
    std::string missing;
    for (const BoneCurve& curve : clip_->curves) {
        Transform* bone = curve.path.empty() ? &root : root.Find(curve.path);
        // A missing bone still takes a slot, so index i stays curve i in Sample.
        bones_.push_back(bone ? Ref<Transform>(bone) : Ref<Transform>());
        if (!bone) missing += (missing.empty() ? "\"" : ", \"") + curve.path + "\"";
    }
    if (!missing.empty()) {
        const std::string clipName = clip_->resourcePath.empty() ? clip_->name : clip_->resourcePath;
        Log::Error(owner + ": clip \"" + clipName + "\" animates bones not found below \"" +
                   root.sceneObject().Path() + "\": " + missing);
    }
}

void ClipBinding::Sample(float time) const {
    if (!clip_) return;
    for (std::size_t i = 0; i < bones_.size(); ++i)
        if (Transform* bone = bones_[i].get()) AnimationClip::Apply(clip_->curves[i], *bone, time);
}

}  // namespace engine
