/*
 * Drives an AudioSource with a hand-set Time::time and checks when it reports itself as playing,
 * so no test has to wait for real sound. The end of a sound follows from its clip length, the
 * pitch over time and the clock. The last test turns to AudioOutput, which falls back to silence
 * when no device opens.
 */
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioOutput.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// One channel, so the sample count is also the frame count and the clip lasts the given seconds.
std::shared_ptr<AudioClip> Tone(double seconds) {
    return AudioClip::Create("tone", std::vector<float>(static_cast<std::size_t>(seconds * AudioClip::kOutputRate), 0.1f), 1);
}

struct SourceFixture : ::testing::Test {
    Scene scene;
    // Owned by the scene through its object; the fixture just borrows it.
    AudioSource* source = nullptr;

    void SetUp() override {
        Time::Reset();
        Time::time = 10.0f;  // not at zero, so nothing depends on the clock's origin
        source = &scene.CreateObject("Speaker").AddComponent<AudioSource>();
        scene.RunStarts();
    }
    bool PlayingAt(float secondsAfterStart) {
        Time::time = 10.0f + secondsAfterStart;
        return source->isPlaying();
    }
};

TEST_F(SourceFixture, OneShotEndsAfterLengthOverPitch) {
    struct Case {
        double length;
        float pitch;
        float end;  // length ÷ pitch
    };
    for (const Case c : {Case{0.5, 1.0f, 0.5f}, Case{0.5, 2.0f, 0.25f}, Case{0.5, 0.5f, 1.0f}, Case{1.2, 1.5f, 0.8f}}) {
        Time::time = 10.0f;
        // Ends the previous case's tone. Since the clock has been set back, that tone could
        // otherwise still count as playing.
        source->Stop();
        source->SetPitch(c.pitch);
        source->PlayOneShot(Tone(c.length), 1.0f);
        EXPECT_TRUE(PlayingAt(0.0f));
        EXPECT_TRUE(PlayingAt(c.end - 0.01f)) << c.length << " s at pitch " << c.pitch;
        // The checks sit 0.01 s either side of the end, so rounding in the float clock does not
        // decide the result. For 1.2 s at pitch 1.5 the end is 0.8 s.
        EXPECT_FALSE(PlayingAt(c.end + 0.01f)) << c.length << " s at pitch " << c.pitch;
    }
}

TEST_F(SourceFixture, PitchChangeMidwayCountsEachStretchAtItsOwnRate) {
    source->PlayOneShot(Tone(1.0), 1.0f);
    Time::time = 10.5f;
    source->SetPitch(2.0f);  // half the clip left, now played twice as fast
    // Half a second at pitch 1 uses 0.5 s of the clip; the other 0.5 s takes 0.25 s at pitch 2, so
    // the end is at 0.75 s.
    EXPECT_TRUE(PlayingAt(0.74f));
    EXPECT_FALSE(PlayingAt(0.76f));
}

TEST_F(SourceFixture, OneShotWhilePlayingOverlapsAndExtends) {
    source->PlayOneShot(Tone(1.0), 1.0f);
    Time::time = 10.5f;
    EXPECT_TRUE(source->isPlaying());
    // Starts at 0.5 s and lasts 1 s, so it ends at 1.5 s, while the first ends at 1.0 s.
    source->PlayOneShot(Tone(1.0), 0.5f);
    EXPECT_TRUE(PlayingAt(0.99f));
    EXPECT_TRUE(PlayingAt(1.2f));   // the first has ended, the second goes on
    EXPECT_FALSE(PlayingAt(1.51f));
}

TEST_F(SourceFixture, PlayRestartsTheMainClipAndStopEndsEverything) {
    source->clip = Tone(1.0);
    source->Play();
    source->PlayOneShot(Tone(2.0));
    Time::time = 10.6f;
    EXPECT_NEAR(source->time(), 0.6f, 1e-4f);
    source->Play();
    EXPECT_NEAR(source->time(), 0.0f, 1e-4f);
    // The main clip restarted at 0.6 s and ends at 1.6 s; the one-shot runs from 0 to 2.0 s.
    EXPECT_TRUE(PlayingAt(1.9f));  // the one-shot outlasts the restarted main clip
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(SourceFixture, LoopingMainClipPlaysUntilStopped) {
    source->clip = Tone(0.25);
    source->loop = true;
    source->Play();
    EXPECT_TRUE(PlayingAt(5.1f));
    // 5.1 s is 20 full loops of 0.25 s plus 0.1 s.
    EXPECT_NEAR(source->time(), 0.1f, 1e-3f);
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(SourceFixture, PitchHasAFloorAndMissingClipsAreLogged) {
    source->SetPitch(0.0f);
    // A pitch of zero would make length ÷ pitch endless, so the setter raises it to 0.01.
    EXPECT_FLOAT_EQ(source->pitch(), 0.01f);
    LogCapture log;
    Log::SetStderr(false);
    source->PlayOneShot(nullptr);
    source->Play();
    Log::SetStderr(true);
    EXPECT_FALSE(source->isPlaying());
    // One line for the null one-shot and one for Play() without a clip.
    EXPECT_EQ(log.lines.size(), 2u);
}

TEST_F(SourceFixture, DisablingTheObjectStopsItsSounds) {
    source->PlayOneShot(Tone(1.0));
    source->sceneObject().SetActive(false);
    EXPECT_FALSE(source->isPlaying());
}

TEST(AudioOutputChoice, SilentUntilOpenedAndSilentWhenNoDeviceOpens) {
    // Starts from a closed output, whatever an earlier test left open.
    AudioOutput::Close();
    EXPECT_EQ(AudioOutput::Current().kind(), AudioOutputKind::Silent);

    // A driver that does not exist stands for a machine without a sound card.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    LogCapture log;
    Log::SetStderr(false);
    EXPECT_EQ(AudioOutput::Open(AudioOutputKind::Sdl).kind(), AudioOutputKind::Silent);
    Log::SetStderr(true);
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(log.ContainsFragment("playing silently"));

    // The dummy driver opens a device that consumes the mix without a sound card.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    AudioOutput& out = AudioOutput::Open(AudioOutputKind::Sdl);
    EXPECT_EQ(out.kind(), AudioOutputKind::Sdl);
    Scene scene;
    Time::Reset();
    AudioSource& source = scene.CreateObject("Speaker").AddComponent<AudioSource>();
    source.PlayOneShot(Tone(0.2));
    source.SetPitch(1.5f);
    EXPECT_TRUE(source.isPlaying());
    source.Stop();
    AudioOutput::Close();
    unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
