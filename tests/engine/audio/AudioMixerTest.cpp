/*
 * Mixes voices into an interleaved stereo float buffer and compares individual samples with values
 * worked out by hand. A voice is started under a numeric id with volume, pitch and loop flag;
 * Mix() then advances it, and a one-shot that reaches its end stops counting as playing.
 */
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine;

namespace {

// Frames of `out` (stereo) whose left sample is not zero.
int SoundingFrames(const std::vector<float>& out) {
    int n = 0;
    for (std::size_t i = 0; i < out.size(); i += 2) n += out[i] != 0.0f;
    return n;
}

TEST(AudioMixer, PitchResamplesTheClip) {
    auto clip = AudioClip::Create("flat", std::vector<float>(480, 0.25f), 1);
    // Pitch is the step through the clip per output frame, so 480 frames last 480 / 2 = 240 at
    // pitch 2 and 960 at 0.5. The 1200-frame buffer outlasts all three.
    for (auto [pitch, frames] : {std::pair{1.0f, 480}, std::pair{2.0f, 240}, std::pair{0.5f, 960}}) {
        AudioMixer mixer;
        mixer.Play(1, clip, 1.0f, pitch, false);
        std::vector<float> out(2 * 1200);
        mixer.Mix(out.data(), 1200);
        EXPECT_EQ(SoundingFrames(out), frames) << "pitch " << pitch;
        EXPECT_FLOAT_EQ(out[0], 0.25f);
        EXPECT_FLOAT_EQ(out[1], 0.25f);  // mono goes to both sides
        EXPECT_FALSE(mixer.IsPlaying(1));
    }
}

TEST(AudioMixer, InterpolatesBetweenFramesAtFractionalPositions) {
    auto ramp = AudioClip::Create("ramp", {0.0f, 0.5f, 1.0f}, 1);
    AudioMixer mixer;
    mixer.Play(1, ramp, 1.0f, 0.5f, false);
    std::vector<float> out(2 * 4);
    mixer.Mix(out.data(), 4);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    EXPECT_FLOAT_EQ(out[2], 0.25f);
    EXPECT_FLOAT_EQ(out[4], 0.5f);
    // Output frame 3 reads clip position 3 * 0.5 = 1.5, halfway between 0.5 and 1.0.
    EXPECT_FLOAT_EQ(out[6], 0.75f);
}

TEST(AudioMixer, SumsVoicesWithVolumeAndClampsAndLoops) {
    auto stereo = AudioClip::Create("lr", {0.5f, -0.5f, 0.5f, -0.5f}, 2);
    AudioMixer mixer;
    mixer.Play(1, stereo, 1.0f, 1.0f, true);
    mixer.Play(2, stereo, 0.5f, 1.0f, false);
    mixer.Play(3, stereo, 2.0f, 1.0f, false);
    std::vector<float> out(2 * 6);
    mixer.Mix(out.data(), 6);
    EXPECT_FLOAT_EQ(out[0], 1.0f);    // 0.5 + 0.25 + 1.0, clamped
    EXPECT_FLOAT_EQ(out[1], -1.0f);
    // Index 8 is the left sample of frame 4, while the clip has just two frames.
    EXPECT_FLOAT_EQ(out[8], 0.5f);    // past the one-shots' end only the loop sounds
    EXPECT_FLOAT_EQ(out[9], -0.5f);
    EXPECT_TRUE(mixer.IsPlaying(1));
    EXPECT_EQ(mixer.voiceCount(), 1);
    mixer.Stop(1);
    EXPECT_EQ(mixer.voiceCount(), 0);
}

}  // namespace
