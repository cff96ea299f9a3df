/*
 * Drives a state graph from bool parameters and poses the bones with the current state's clip.
 * Ready ties the object to its controller and resets parameters, bindings and state when a
 * different one appears, so SetBool, Play and Update call it first. Update follows transitions to
 * a settled state, lets StartFade capture the pose being left, advances the clock, samples the
 * clip and has Fade blend the captured pose in. That order matters: the capture must read the
 * bones before sampling overwrites them, and the blend needs the fresh sample as its target.
 */
#include "engine/anim/Animator.h"

#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Field.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace engine {

void Animator::Reflect(FieldVisitor& v) {
    v("controller", controller);
    v("speed", speed);
}

void Animator::OnCreate() { Ready(); }

bool Animator::Ready() {
    if (!controller) {
        // Once this has run, assigning the same controller again counts as a new bind and restores
        // the default parameters and state.
        bound_.reset();
        state_ = -1;
        return false;
    }
    if (bound_ == controller) return true;
    bound_ = controller;
    values_.clear();
    for (const AnimatorParameter& p : controller->parameters) values_.push_back(p.defaultValue);
    bindings_.assign(controller->states.size(), ClipBinding());
    state_ = -1;
    if (!controller->states.empty()) Enter(controller->defaultState, 0.0f);
    return true;
}

// The whole text is the key, so a repeated problem is logged once per animator, while another name
// or another call is still logged.
void Animator::ReportOnce(const std::string& text) const {
    if (reported_.insert(text).second) Log::Error(text);
}

void Animator::SetBool(const std::string& name, bool value) {
    if (!Ready()) {
        ReportOnce("Animator on \"" + sceneObject().name + "\": SetBool(\"" + name + "\") without a controller");
        return;
    }
    int index = controller->FindParameter(name);
    if (index < 0) {
        ReportOnce("Animator on \"" + sceneObject().name + "\": no parameter called \"" + name + "\"");
        return;
    }
    values_[index] = value;
}

bool Animator::GetBool(const std::string& name) const {
    if (!controller) {
        ReportOnce("Animator on \"" + sceneObject().name + "\": GetBool(\"" + name + "\") without a controller");
        return false;
    }
    int index = controller->FindParameter(name);
    if (index < 0) {
        ReportOnce("Animator on \"" + sceneObject().name + "\": no parameter called \"" + name + "\"");
        return false;
    }
    // Before the first bind the parameters still hold the controller's defaults.
    return bound_ == controller ? values_[index] : controller->parameters[index].defaultValue;
}

void Animator::Play(const std::string& stateName, int layer, float normalizedTime) {
    if (!Ready()) {
        ReportOnce("Animator on \"" + sceneObject().name + "\": Play(\"" + stateName + "\") without a controller");
        return;
    }
    if (layer != 0) {
        ReportOnce("Animator on \"" + sceneObject().name + "\": no layer " + std::to_string(layer) + " (only layer 0)");
        return;
    }
    int index = controller->FindState(stateName);
    if (index < 0) {
        ReportOnce("Animator on \"" + sceneObject().name + "\": no state called \"" + stateName + "\"");
        return;
    }
    const AnimationClip* clip = controller->states[index].clip.get();
    // Without this, a fade under way would keep mixing its old pose into the state jumped to.
    fadeFrom_.clear();
    // Turns a share of the clip into seconds: 0.5 of a 4 second clip starts at 2. A state without
    // a clip counts as 1 second long, as in normalizedTime().
    Enter(index, normalizedTime * (clip ? clip->length : 1.0f));
}

const std::string& Animator::currentStateName() const {
    static const std::string none;
    if (!controller || controller->states.empty()) return none;
    // Before the first bind the animator is about to enter the default state.
    if (bound_ != controller || state_ < 0) return controller->states[controller->defaultState].name;
    return controller->states[state_].name;
}

float Animator::normalizedTime() const {
    if (!controller || bound_ != controller || state_ < 0) return 0.0f;
    const AnimationClip* clip = controller->states[state_].clip.get();
    float length = clip ? clip->length : 1.0f;
    return length > 0.0f ? stateTime_ / length : 0.0f;
}

void Animator::Enter(int state, float time) {
    state_ = state;
    stateTime_ = time;
    hold_ = true;
}

// A transition without conditions holds at once, so it can be taken in the next Update.
bool Animator::Holds(const AnimatorTransition& t) const {
    for (const AnimatorCondition& c : t.conditions)
        if (values_[c.parameter] != c.value) return false;
    return true;
}

// Within each pass the first transition that holds wins, so the controller's list order is the
// priority.
const AnimatorTransition* Animator::NextTransition() const {
    // Transitions from any state come first; they never re-enter the state already playing.
    for (const AnimatorTransition& t : controller->transitions)
        if (t.from < 0 && t.to != state_ && Holds(t)) return &t;
    for (const AnimatorTransition& t : controller->transitions)
        if (t.from == state_ && Holds(t)) return &t;
    return nullptr;
}

void Animator::StartFade(int fromState, float duration) {
    // Whatever the bones show now (a fade under way included) is where the new state starts from.
    std::vector<FadeBone> from;
    auto keep = [&](const Ref<Transform>& ref) {
        Transform* bone = ref.get();
        if (!bone) return;
        for (const FadeBone& f : from)
            if (f.bone.get() == bone) return;
        from.push_back({ref, bone->localPosition(), bone->localRotation(), bone->localScale()});
    };
    for (const Ref<Transform>& bone : bindings_[static_cast<std::size_t>(fromState)].bones()) keep(bone);
    // Bones still fading from an earlier state are carried over, so they do not snap when the
    // state being left never moved them. A bone already taken from that state is not added twice.
    for (const FadeBone& f : fadeFrom_) keep(f.bone);
    fadeFrom_ = std::move(from);
    fadeDuration_ = duration;
    fadeTime_ = 0.0f;
}

void Animator::Fade() {
    if (fadeFrom_.empty()) return;
    fadeTime_ += Time::deltaTime;
    // Update starts a fade only with a duration above zero, so the division is valid. With a
    // duration of 0.4, after 0.1 seconds w is 0.25, a quarter of the way to the new pose. Playback
    // speeds do not affect this clock.
    const float w = fadeTime_ / fadeDuration_;
    if (!(w < 1.0f)) {
        fadeFrom_.clear();  // the new state's pose alone, as sampled
        return;
    }
    for (const FadeBone& f : fadeFrom_) {
        Transform* bone = f.bone.get();
        if (!bone) continue;
        // The bone holds the new clip's sample by now. One that the new clip does not move still
        // holds its old pose, so the blend leaves it in place.
        bone->SetLocalPosition(Math::Lerp(f.position, bone->localPosition(), w));
        bone->SetLocalRotation(glm::slerp(f.rotation, bone->localRotation(), w));
        bone->SetLocalScale(Math::Lerp(f.scale, bone->localScale(), w));
    }
}

void Animator::Update() {
    if (!Ready() || state_ < 0) return;

    // Follow transitions until the graph settles, each state at most once per frame, so a
    // change of several parameters lands in its final state now and a cycle cannot spin.
    std::vector<bool> visited(controller->states.size(), false);
    visited[state_] = true;
    const int left = state_;
    float duration = 0.0f;
    // If A to B and B to C both hold, one Update goes from A to C and B is never sampled. The walk
    // ends when the first transition that holds leads to a visited state, even if a later one
    // leads elsewhere.
    for (const AnimatorTransition* t = NextTransition(); t && !visited[t->to]; t = NextTransition()) {
        visited[t->to] = true;
        duration = t->duration;  // the last transition taken sets the fade
        Enter(t->to, 0.0f);
    }
    if (state_ != left) {
        if (duration > 0.0f && bindings_[static_cast<std::size_t>(left)].bound()) {
            StartFade(left, duration);
        } else {
            fadeFrom_.clear();
        }
    }

    const AnimatorState& state = controller->states[state_];
    // Both rates multiply: a 0.1 second frame at speed 2 in a state of speed 0.5 adds 0.1 seconds.
    if (!hold_) stateTime_ += Time::deltaTime * speed * state.speed;
    hold_ = false;

    ClipBinding& binding = bindings_[state_];
    // Binding waits until a state is sampled, so states merely passed through cost no binding.
    if (!binding.bound()) binding.Bind(state.clip, transform(), "Animator on \"" + sceneObject().name + "\"");
    if (const AnimationClip* clip = binding.clip()) {
        // The state's own loop setting, when present, overrides the clip's wrap mode.
        bool loop = state.loop.value_or(clip->wrap == AnimationClip::Wrap::Loop);
        binding.Sample(clip->WrapTime(stateTime_, loop));
    }
    Fade();
}

}  // namespace engine
