#pragma once
// A clip tied to the bones of one animated object, so sampling needs no path lookups.

#include "engine/core/Ref.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

class AnimationClip;
class Transform;

/// Resolves each curve's bone path once; a missing bone is reported once and skipped.
class ClipBinding {
public:
    /// Binds `clip` to the bones below `root`; `owner` names the animating component in messages.
    void Bind(std::shared_ptr<const AnimationClip> clip, Transform& root, const std::string& owner);
    /// Poses every bound bone at clip time `time` (s, already wrapped).
    void Sample(float time) const;

    const AnimationClip* clip() const { return clip_.get(); }  ///< The bound clip, or null.
    /// The bones the clip moves, one per curve (empty where the bone is missing).
    const std::vector<Ref<Transform>>& bones() const { return bones_; }
    bool bound() const { return bound_; }                       ///< Bind has run.

private:
    std::shared_ptr<const AnimationClip> clip_;
    std::vector<Ref<Transform>> bones_;  // one per curve; empty where the bone is missing
    bool bound_ = false;
};

}  // namespace engine
