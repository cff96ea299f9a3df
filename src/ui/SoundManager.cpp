/*
 * Plays short sounds through one shared audio source. The overloads differ in whether they wait
 * for silence and in what they do to the pitch, which stays on the source between calls; all of
 * them end in Start, which plays and traces the clip.
 */
#include "ui/SoundManager.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Field.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Trace.h"

#include <nlohmann/json.hpp>

void SoundManager::OnCreate() {
    Singleton<SoundManager>::OnCreate();
    engine::KeepAcrossSceneLoads(sceneObject());
    // Read before any call here changes the pitch, so it keeps the source's configured value.
    if (audioSource) defaultPitch = audioSource->pitch();
}

void SoundManager::StopPlaying() {
    if (audioSource) audioSource->Stop();
}

void SoundManager::PlaySound(const std::vector<std::shared_ptr<engine::AudioClip>>& clips) {
    if (clips.empty()) {
        engine::Log::Info("SoundManager: PlaySound was given no clips");
        return;
    }
    if (!audioSource) return;
    // For three clips the index must be 0, 1 or 2, so this relies on Range excluding its upper
    // bound.
    int index = engine::Random::Range(0, static_cast<int>(clips.size()));
    Start(clips[index]);
}

void SoundManager::PlaySound(const std::shared_ptr<engine::AudioClip>& clip, bool randomPitch) {
    // A request made while something plays is dropped, not queued.
    if (!audioSource || audioSource->isPlaying()) return;
    audioSource->SetPitch(randomPitch ? engine::Random::Range(minPitch, maxPitch) : defaultPitch);
    Start(clip);
}

void SoundManager::PlayFeedback(const std::shared_ptr<engine::AudioClip>& clip) {
    if (!audioSource || !clip) return;
    // Undoes a random pitch left by an earlier PlaySound.
    audioSource->SetPitch(defaultPitch);
    Start(clip);
}

// Callers must have checked audioSource.
void SoundManager::Start(const std::shared_ptr<engine::AudioClip>& clip) {
    audioSource->PlayOneShot(clip, 1.0f);
    if (clip) engine::Trace::Write({{"type", "sound"}, {"clip", clip->name}});
}

void SoundManager::Reflect(engine::FieldVisitor& v) {
    v("audioSource", audioSource);
    v("standAudio", standAudio);
    v("runAudio", runAudio);
    v("sprayCan", sprayCan);
    v("paint", paint);
    v("endLevel", endLevel);
    v("peeling", peeling);
    v("tick", tick);
    v("minPitch", minPitch);
    v("maxPitch", maxPitch);
}
