/*
 * Connects the game's voice calls to a mixer that SDL drains from its own audio thread. Open()
 * starts the device, after which Callback() runs whenever SDL needs samples. Play, Stop and the
 * setters change the same mixer, so each takes the device lock to keep the callback out meanwhile.
 */
#include "engine/audio/SdlAudioOutput.h"

#include "engine/audio/AudioClip.h"

namespace engine {

SdlAudioOutput::~SdlAudioOutput() {
    // Closing comes first: it ends the callbacks, which use mixer_ through `this`.
    if (device_) SDL_CloseAudioDevice(device_);
    // Audio that was already initialised before Open() is left running for its other users.
    if (initialisedSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudioOutput::Open(std::string& error) {
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = std::string("no audio driver (") + SDL_GetError() + ")";
            return false;
        }
        initialisedSubsystem_ = true;
    }
    SDL_AudioSpec want{};
    want.freq = AudioClip::kOutputRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &SdlAudioOutput::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No allowed changes: SDL converts to the device's own format, so the mixer's rate is fixed.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device_) {
        error = std::string("no audio device (") + SDL_GetError() + ")";
        return false;
    }
    // SDL opens devices paused, so no callback comes before this.
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlAudioOutput::Callback(void* self, Uint8* stream, int bytes) {
    // SDL holds the device lock while it calls this.
    auto* out = static_cast<SdlAudioOutput*>(self);
    // A stereo frame is two floats, 8 bytes, so 8192 bytes ask for 1024 frames.
    out->mixer_.Mix(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
}

AudioOutput::VoiceId SdlAudioOutput::Play(std::shared_ptr<const AudioClip> clip, float volume, float pitch, bool loop) {
    if (!clip) return 0;
    VoiceId id = NewVoiceId();
    Lock lock(device_);
    mixer_.Play(id, std::move(clip), volume, pitch, loop);
    return id;
}

void SdlAudioOutput::Stop(VoiceId id) {
    Lock lock(device_);
    mixer_.Stop(id);
}

void SdlAudioOutput::SetPitch(VoiceId id, float pitch) {
    Lock lock(device_);
    mixer_.SetPitch(id, pitch);
}

void SdlAudioOutput::SetVolume(VoiceId id, float volume) {
    Lock lock(device_);
    mixer_.SetVolume(id, volume);
}

}  // namespace engine
