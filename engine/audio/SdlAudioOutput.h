#pragma once
// The SDL2 audio device, fed by a mixer in SDL's callback.

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioOutput.h"

#include <SDL.h>

#include <string>

namespace engine {

/// Float stereo at AudioClip::kOutputRate; SDL converts to whatever the device wants.
class SdlAudioOutput final : public AudioOutput {
public:
    SdlAudioOutput() = default;
    ~SdlAudioOutput() override;
    SdlAudioOutput(const SdlAudioOutput&) = delete;
    SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

    /// Opens the default device; false with `error` set when there is none.
    bool Open(std::string& error);

    AudioOutputKind kind() const override { return AudioOutputKind::Sdl; }
    VoiceId Play(std::shared_ptr<const AudioClip> clip, float volume, float pitch, bool loop) override;
    void Stop(VoiceId id) override;
    void SetPitch(VoiceId id, float pitch) override;
    void SetVolume(VoiceId id, float volume) override;

private:
    static void Callback(void* self, Uint8* stream, int bytes);

    /// Holds the device lock for one change of the voice list.
    struct Lock {
        SDL_AudioDeviceID device;
        explicit Lock(SDL_AudioDeviceID d) : device(d) { SDL_LockAudioDevice(device); }
        ~Lock() { SDL_UnlockAudioDevice(device); }
    };

    AudioMixer mixer_;
    SDL_AudioDeviceID device_ = 0;
    bool initialisedSubsystem_ = false;
};

}  // namespace engine
