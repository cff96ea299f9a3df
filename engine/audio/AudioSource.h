#pragma once
// A sound emitter on a scene object: one main clip plus any number of one-shots.

#include "engine/audio/AudioOutput.h"
#include "engine/core/Component.h"

#include <memory>
#include <vector>

namespace engine {

class AudioClip;

/// Plays clips through the audio output. Whether it is playing follows game time, so a
/// headless run and a windowed one agree on it.
class AudioSource : public Component {
public:
    std::shared_ptr<AudioClip> clip;  ///< The main clip, played by Play().
    float volume = 1.0f;              ///< Linear gain (0..1) given to sounds as they start.
    bool loop = false;                ///< The main clip starts over at its end until Stop().
    bool playOnAwake = false;         ///< Play the main clip when the component starts.

    /// Playback rate of every sound of this source (1 = as recorded); at least 0.01.
    float pitch() const { return pitch_ < 0.01f ? 0.01f : pitch_; }
    void SetPitch(float value);

    /// (Re)starts the main clip from its beginning; one-shots already playing go on.
    void Play();
    /// Plays `clip` once on top of whatever is playing, at `volume` × `volumeScale`.
    void PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale = 1.0f);
    /// Stops the main clip and every one-shot.
    void Stop();
    /// True until every sound started has reached its end at the pitch in force meanwhile.
    bool isPlaying() const;
    /// Seconds of the main clip played so far (0 when it is not playing).
    float time() const;

    void Reflect(FieldVisitor& visitor) override;
    void OnStart() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    struct Voice {
        std::shared_ptr<AudioClip> clip;
        double start = 0.0;  // source clock when it started
        bool loop = false;
        bool main = false;
        AudioOutput::VoiceId id = 0;
    };
    void Advance() const;   // brings the clock up to the current game time at the current pitch
    void Forget() const;    // drops voices that have ended
    void StartVoice(std::shared_ptr<AudioClip> c, float gain, bool loops, bool main);

    float pitch_ = 1.0f;
    // Clip seconds played since the first sound, i.e. game time scaled by the pitch in force.
    mutable double clock_ = 0.0;
    mutable float lastTime_ = 0.0f;
    mutable bool clockRunning_ = false;
    mutable std::vector<Voice> voices_;
};

}  // namespace engine
