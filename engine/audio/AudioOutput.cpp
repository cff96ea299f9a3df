/*
 * Holds the one open output in a static slot that Open replaces, Close empties and Current fills
 * with a silent output on demand. References returned by Open or Current end with the next Open or
 * Close.
 */
#include "engine/audio/AudioOutput.h"

#include "engine/audio/SdlAudioOutput.h"
#include "engine/audio/SilentAudioOutput.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

std::unique_ptr<AudioOutput>& Slot() {
    static std::unique_ptr<AudioOutput> output;
    return output;
}

}  // namespace

AudioOutput& AudioOutput::Open(AudioOutputKind kind) {
    // The old output is destroyed before a new device is opened.
    Slot().reset();
    if (kind == AudioOutputKind::Sdl) {
        auto sdl = std::make_unique<SdlAudioOutput>();
        std::string error;
        if (sdl->Open(error)) {
            Slot() = std::move(sdl);
            return *Slot();
        }
        Log::Info("audio: " + error + "; playing silently");
    }
    Slot() = std::make_unique<SilentAudioOutput>();
    return *Slot();
}

AudioOutput& AudioOutput::Current() {
    if (!Slot()) Slot() = std::make_unique<SilentAudioOutput>();
    return *Slot();
}

void AudioOutput::Close() { Slot().reset(); }

// Starts at 1 because 0 means no voice.
AudioOutput::VoiceId AudioOutput::NewVoiceId() {
    static VoiceId next = 1;
    return next++;
}

}  // namespace engine
