/*
 * Tracks which sounds are still playing by game time alone and never asks the output whether one
 * has ended. Advance() adds elapsed game time, scaled by pitch, to a clock counted in clip
 * seconds, and each voice remembers the clock at its start. Queries call Advance() and then
 * Forget(), in that order, so ended voices are dropped against an up-to-date clock. That is why
 * the clock and the voice list are mutable.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioClip.h"
#include "engine/core/Field.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

#include <algorithm>

namespace engine {

void AudioSource::Reflect(FieldVisitor& v) {
    v("clip", clip);
    v("volume", volume);
    v("pitch", pitch_);
    v("loop", loop);
    v("playOnAwake", playOnAwake);
}

void AudioSource::OnStart() {
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() { Stop(); }

void AudioSource::Advance() const {
    if (!clockRunning_) {
        clockRunning_ = true;
        lastTime_ = Time::time;
        return;
    }
    // Game time can restart (a new run in the same process); nothing elapses then.
    const float elapsed = Time::time - lastTime_;
    // The clock counts clip seconds: 2 s of game time at pitch 1.5 adds 3.
    if (elapsed > 0.0f) clock_ += static_cast<double>(elapsed) * pitch();
    lastTime_ = Time::time;
}

void AudioSource::Forget() const {
    // Looping voices never expire here; they stay until Stop(), or until Play() replaces the main
    // one.
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                                 [this](const Voice& v) { return !v.loop && clock_ - v.start >= v.clip->length(); }),
                  voices_.end());
}

void AudioSource::SetPitch(float value) {
    Advance();  // time so far counts at the old pitch
    pitch_ = std::max(value, 0.01f);
    AudioOutput& out = AudioOutput::Current();
    for (const Voice& v : voices_) out.SetPitch(v.id, pitch());
}

void AudioSource::StartVoice(std::shared_ptr<AudioClip> c, float gain, bool loops, bool main) {
    Advance();
    Forget();
    AudioOutput::VoiceId id = AudioOutput::Current().Play(c, gain, pitch(), loops);
    // `c` may be moved only now, because the output was handed its own copy above.
    voices_.push_back(Voice{std::move(c), clock_, loops, main, id});
}

void AudioSource::Play() {
    if (!clip) {
        Log::Error("AudioSource on \"" + sceneObject().name + "\": Play() without a clip");
        return;
    }
    Advance();
    AudioOutput& out = AudioOutput::Current();
    for (const Voice& v : voices_)
        if (v.main) out.Stop(v.id);
    // Removing the old main voice keeps at most one in the list, which time() relies on when it
    // returns the first it finds.
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.main; }), voices_.end());
    StartVoice(clip, volume, loop, true);
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale) {
    if (!oneShot) {
        Log::Error("AudioSource on \"" + sceneObject().name + "\": PlayOneShot() without a clip");
        return;
    }
    StartVoice(std::move(oneShot), volume * volumeScale, false, false);
}

void AudioSource::Stop() {
    AudioOutput& out = AudioOutput::Current();
    for (const Voice& v : voices_) out.Stop(v.id);
    voices_.clear();
}

bool AudioSource::isPlaying() const {
    Advance();
    Forget();
    return !voices_.empty();
}

float AudioSource::time() const {
    Advance();
    Forget();
    for (const Voice& v : voices_) {
        if (!v.main) continue;
        double t = clock_ - v.start;
        double len = v.clip->length();
        // A looping 4 s clip started 10 clip seconds ago reports 2; the length check avoids fmod
        // by zero.
        if (v.loop && len > 0.0) t = std::fmod(t, len);
        return static_cast<float>(t);
    }
    return 0.0f;
}

}  // namespace engine
