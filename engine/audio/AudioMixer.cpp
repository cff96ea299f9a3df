/*
 * Keeps a list of voices and sums them into a stereo buffer, each read at its own fractional
 * position in its clip. Ending a voice only marks it done: lookups and counts skip it from then
 * on, and the next Play or Stop erases it and releases its clip.
 */
#include "engine/audio/AudioMixer.h"

#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>

namespace engine {

void AudioMixer::Play(VoiceId id, std::shared_ptr<const AudioClip> clip, float volume, float pitch, bool loop) {
    Purge();
    // Mix relies on each voice having at least one frame, both to index samples and to divide by
    // the length when looping.
    if (!clip || clip->frames() == 0) return;
    // The lower bound on pitch keeps the read position moving, so a one-shot voice reaches its
    // end.
    voices_.push_back(Voice{id, std::move(clip), 0.0, volume, std::max(pitch, 0.01f), loop, false});
}

AudioMixer::Voice* AudioMixer::Find(VoiceId id) {
    for (Voice& v : voices_)
        if (v.id == id && !v.done) return &v;
    return nullptr;
}

void AudioMixer::Stop(VoiceId id) {
    if (Voice* v = Find(id)) v->done = true;
    Purge();
}

void AudioMixer::SetPitch(VoiceId id, float pitch) {
    if (Voice* v = Find(id)) v->pitch = std::max(pitch, 0.01f);
}

void AudioMixer::SetVolume(VoiceId id, float volume) {
    if (Voice* v = Find(id)) v->volume = volume;
}

bool AudioMixer::IsPlaying(VoiceId id) const {
    return std::any_of(voices_.begin(), voices_.end(), [id](const Voice& v) { return v.id == id && !v.done; });
}

int AudioMixer::voiceCount() const {
    return static_cast<int>(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.done; }));
}

void AudioMixer::Purge() {
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.done; }), voices_.end());
}

void AudioMixer::Mix(float* out, int frames) {
    std::fill(out, out + 2 * static_cast<std::size_t>(frames), 0.0f);
    for (Voice& v : voices_) {
        if (v.done) continue;
        const std::vector<float>& s = v.clip->samples();
        const int ch = v.clip->channels();
        const double count = static_cast<double>(v.clip->frames());
        const double step = v.pitch * static_cast<double>(v.clip->frequency()) / AudioClip::kOutputRate;
        for (int i = 0; i < frames; ++i) {
            // A looping voice keeps its overshoot: at position 100.5 in a 100-frame clip it
            // continues from 0.5, so the loop does not drift.
            if (v.position >= count) {
                if (!v.loop) {
                    v.done = true;
                    break;
                }
                v.position = std::fmod(v.position, count);
            }
            // Linear interpolation between the two clip frames around the read position.
            const std::size_t a = static_cast<std::size_t>(v.position);
            std::size_t b = a + 1;
            // The last frame blends into frame 0 when looping and with itself otherwise, which
            // keeps the read in bounds.
            if (b >= static_cast<std::size_t>(count)) b = v.loop ? 0 : a;
            const float u = static_cast<float>(v.position - static_cast<double>(a));
            float left = s[a * ch] + (s[b * ch] - s[a * ch]) * u;
            float right = ch == 2 ? s[a * 2 + 1] + (s[b * 2 + 1] - s[a * 2 + 1]) * u : left;
            out[2 * i] += left * v.volume;
            out[2 * i + 1] += right * v.volume;
            v.position += step;
            // Ends a one-shot voice in the call that mixes its last sample, so IsPlaying need not
            // wait for another Mix.
            if (!v.loop && v.position >= count) {
                v.done = true;
                break;
            }
        }
    }
    // Clamped only after all voices are in: 0.8 + 0.7 - 0.6 gives 0.9, not 0.4.
    for (int i = 0; i < 2 * frames; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace engine
