#pragma once
// Runs an AnimatorController on the bones below its object: bool parameters pick the state.

#include "engine/anim/ClipBinding.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace engine {

class AnimatorController;
struct AnimatorTransition;

/// Skeletal animator: parameters set by the game, transitions evaluated every Update. A transition
/// with a duration fades the pose it leaves into the new state's over that time; Play jumps at once.
class Animator : public Component {
public:
    std::shared_ptr<AnimatorController> controller;  ///< The state graph (level data).
    float speed = 1.0f;                              ///< Playback rate of every state (1 = as authored).

    /// Sets a bool parameter; the state follows in the next Update. Unknown names are logged once.
    void SetBool(const std::string& name, bool value);
    /// A bool parameter's value; false (logged once) for an unknown name.
    bool GetBool(const std::string& name) const;
    /// Jumps to `stateName` at `normalizedTime` (0..1 of its clip). Only layer 0 exists.
    void Play(const std::string& stateName, int layer = 0, float normalizedTime = 0.0f);

    /// Name of the state playing now (the default state before the first Update; "" without a controller).
    const std::string& currentStateName() const;
    /// Time in the current state as a share of its clip's length (may pass 1 for looping states).
    float normalizedTime() const;

    void Reflect(FieldVisitor& visitor) override;
    void OnCreate() override;
    void Update() override;

private:
    bool Ready();  // (re)binds when the controller first appears or was replaced; false without one
    void Enter(int state, float time);
    const AnimatorTransition* NextTransition() const;
    void StartFade(int fromState, float duration);
    void Fade();
    bool Holds(const AnimatorTransition& transition) const;
    void ReportOnce(const std::string& text) const;

    std::shared_ptr<const AnimatorController> bound_;  // held, so a replacement is never mistaken for it
    std::vector<bool> values_;
    std::vector<ClipBinding> bindings_;  // per state, bound on first entry
    int state_ = -1;
    float stateTime_ = 0.0f;             // clip seconds played in the current state
    bool hold_ = false;                  // just entered: sample without advancing this Update
    // The pose a fading transition left: each bone's local pose then, blended away over fadeDuration_.
    struct FadeBone {
        Ref<Transform> bone;
        Vector3 position{0.0f};
        Quaternion rotation = Math::Identity();
        Vector3 scale{1.0f};
    };
    std::vector<FadeBone> fadeFrom_;
    float fadeDuration_ = 0.0f;
    float fadeTime_ = 0.0f;
    mutable std::set<std::string> reported_;
};

}  // namespace engine
