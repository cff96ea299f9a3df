/*
 * Still draws a new id for a real clip and returns 0 for null, as the SDL output does.
 */
#include "engine/audio/SilentAudioOutput.h"

namespace engine {

AudioOutput::VoiceId SilentAudioOutput::Play(std::shared_ptr<const AudioClip> clip, float volume, float pitch,
                                             bool loop) {
    return clip ? NewVoiceId() : 0;
}

}  // namespace engine
