#pragma once
// Sums the playing voices into one stereo stream, resampling each for its pitch.

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class AudioClip;

/// Voice list and mixing. Not thread-safe by itself: the output that owns it serialises calls.
class AudioMixer {
public:
    using VoiceId = std::uint64_t;

    /// Starts `clip` as voice `id` at `volume` (linear gain) and `pitch` (playback rate, ≥ 0.01).
    void Play(VoiceId id, std::shared_ptr<const AudioClip> clip, float volume, float pitch, bool loop);
    void Stop(VoiceId id);                      ///< Ends the voice; unknown or finished ids are ignored.
    void SetPitch(VoiceId id, float pitch);     ///< New playback rate from the next mixed sample.
    void SetVolume(VoiceId id, float volume);   ///< New linear gain.
    bool IsPlaying(VoiceId id) const;           ///< The voice has not finished or been stopped.
    /// Voices not yet finished.
    int voiceCount() const;

    /// Writes `frames` interleaved stereo frames: the sum of all voices, clamped to -1..1.
    void Mix(float* out, int frames);

private:
    struct Voice {
        VoiceId id;
        std::shared_ptr<const AudioClip> clip;
        double position = 0.0;  // in clip frames
        float volume = 1.0f;
        float pitch = 1.0f;
        bool loop = false;
        bool done = false;
    };
    Voice* Find(VoiceId id);
    void Purge();  // drops finished voices; never called from Mix, so clips are freed off the audio thread

    std::vector<Voice> voices_;
};

}  // namespace engine
