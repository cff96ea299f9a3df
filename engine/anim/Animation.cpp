/*
 * Play binds the clip to the bones and rewinds; each Update then advances the clock, wraps it and
 * samples the binding, until a once-through clip ends or Stop is called.
 */
#include "engine/anim/Animation.h"

#include "engine/anim/AnimationClip.h"
#include "engine/core/Field.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace engine {

void Animation::Reflect(FieldVisitor& v) {
    v("clip", clip);
    v("playAutomatically", playAutomatically);
    v("speed", speed);
}

void Animation::OnStart() {
    if (playAutomatically && !playing_) Play();
}

bool Animation::Play() {
    if (!clip) {
        Log::Error("Animation on \"" + sceneObject().name + "\": Play() without a clip");
        return false;
    }
    // A clip assigned during playback takes effect only here, at the next Play.
    if (binding_.clip() != clip.get()) binding_.Bind(clip, transform(), "Animation on \"" + sceneObject().name + "\"");
    time_ = 0.0f;
    playing_ = true;
    hold_ = true;
    return true;
}

void Animation::Stop() { playing_ = false; }

void Animation::Update() {
    if (!playing_) return;
    const AnimationClip* c = binding_.clip();
    if (!c) {
        playing_ = false;
        return;
    }
    if (!hold_) time_ += Time::deltaTime * speed;
    hold_ = false;
    const bool loop = c->wrap == AnimationClip::Wrap::Loop;
    binding_.Sample(c->WrapTime(time_, loop));
    // Tested after sampling, so the end pose is applied before playback stops.
    if (!loop && time_ >= c->length) playing_ = false;
}

}  // namespace engine
