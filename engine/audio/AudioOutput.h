#pragma once
// Where sound goes: one output for the whole run, chosen once at start-up.

#include <cstdint>
#include <memory>

namespace engine {

class AudioClip;

/// Which output to open.
enum class AudioOutputKind {
    Silent,  ///< Plays nothing (headless runs, tests, machines without sound).
    Sdl,     ///< The SDL2 audio device, mixed in its callback.
};

/// Sound output. Sources keep their own timing from game time, so an output only makes noise.
class AudioOutput {
public:
    using VoiceId = std::uint64_t;  ///< 0 means no voice.

    virtual ~AudioOutput() = default;
    virtual AudioOutputKind kind() const = 0;  ///< The kind actually running.

    /// Starts `clip` at `volume` (linear gain) and `pitch` (playback rate); returns its id.
    virtual VoiceId Play(std::shared_ptr<const AudioClip> clip, float volume, float pitch, bool loop) = 0;
    virtual void Stop(VoiceId id) = 0;                      ///< Ends a voice; stale ids are ignored.
    virtual void SetPitch(VoiceId id, float pitch) = 0;     ///< New playback rate of a voice.
    virtual void SetVolume(VoiceId id, float volume) = 0;   ///< New linear gain of a voice.

    /// Opens the output of `kind` for the rest of the run (replacing any open one). A device
    /// that cannot be opened falls back to the silent output with one log line.
    static AudioOutput& Open(AudioOutputKind kind);
    /// The open output; the silent one when none was opened.
    static AudioOutput& Current();
    /// Closes the open output; later sounds go to the silent one.
    static void Close();

protected:
    /// A voice id never handed out before in this run, so ids from a closed output stay stale.
    static VoiceId NewVoiceId();
};

}  // namespace engine
