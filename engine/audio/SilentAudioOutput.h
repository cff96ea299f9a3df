#pragma once
// The output that plays nothing.

#include "engine/audio/AudioOutput.h"

namespace engine {

/// Accepts every voice and mixes none; timing stays with the sources, so play behaves as with sound.
class SilentAudioOutput final : public AudioOutput {
public:
    AudioOutputKind kind() const override { return AudioOutputKind::Silent; }
    VoiceId Play(std::shared_ptr<const AudioClip> clip, float volume, float pitch, bool loop) override;
    void Stop(VoiceId id) override {}
    void SetPitch(VoiceId id, float pitch) override {}
    void SetVolume(VoiceId id, float volume) override {}
};

}  // namespace engine
