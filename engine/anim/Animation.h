#pragma once
// Plays one clip on the bones below its object, without a state graph.

#include "engine/anim/ClipBinding.h"
#include "engine/core/Component.h"

#include <memory>

namespace engine {

class AnimationClip;

/// Clip player: Play() runs the default clip from its start.
class Animation : public Component {
public:
    std::shared_ptr<AnimationClip> clip;  ///< The default clip (level data).
    bool playAutomatically = false;       ///< Play the default clip when the component starts.
    float speed = 1.0f;                   ///< Playback rate (1 = as authored).

    /// Plays the default clip from time 0; false (logged) when there is none.
    bool Play();
    /// Stops where it is; the bones keep the last sampled pose.
    void Stop();
    /// True from Play until a once-through clip has reached its end, or until Stop.
    bool isPlaying() const { return playing_; }
    /// Seconds played since Play.
    float time() const { return time_; }

    void Reflect(FieldVisitor& visitor) override;
    void OnStart() override;
    void Update() override;

private:
    ClipBinding binding_;
    float time_ = 0.0f;
    bool playing_ = false;
    bool hold_ = false;  // just started: sample time 0 before advancing
};

}  // namespace engine
