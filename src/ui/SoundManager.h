#pragma once
// Plays the game's short sounds on one audio source, optionally at a random pitch.

#include "engine/core/Ref.h"
#include "game/Singleton.h"

#include <memory>
#include <vector>

namespace engine {
class AudioClip;
class AudioSource;
}  // namespace engine

/// One instance, survives scene loads.
class SoundManager : public Singleton<SoundManager> {
public:
    std::shared_ptr<engine::AudioClip> sprayCan, paint, endLevel, peeling, tick;  ///< The named sounds.

    void StopPlaying();
    /// One clip of `clips`, chosen at random, over whatever is playing; the pitch is untouched.
    void PlaySound(const std::vector<std::shared_ptr<engine::AudioClip>>& clips);
    /// `clip` unless something is playing, at a random or the default pitch.
    void PlaySound(const std::shared_ptr<engine::AudioClip>& clip, bool randomPitch);
    /// `clip` over whatever is playing, at the default pitch: the sound of a game event is never dropped.
    void PlayFeedback(const std::shared_ptr<engine::AudioClip>& clip);

    float defaultPitchValue() const { return defaultPitch; }

    void OnCreate() override;
    void Reflect(engine::FieldVisitor& v) override;

private:
    /// Starts `clip` and tells the trace, so a run without a sound card still shows what was heard.
    void Start(const std::shared_ptr<engine::AudioClip>& clip);

    engine::Ref<engine::AudioSource> audioSource;
    engine::Ref<engine::AudioSource> standAudio, runAudio;
    float minPitch = 0.9f;
    float maxPitch = 1.1f;
    float defaultPitch = 1.0f;
};
