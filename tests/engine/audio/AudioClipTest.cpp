/*
 * Writes 16-bit mono WAV data with WavWriter and reads it back through AudioClip, from a file and
 * from memory, to check size, resampling, clamping and error texts. Failures come back as a null
 * clip or false plus a message in the caller's string. Each test works in its own temporary
 * directory.
 */
#include "engine/audio/AudioClip.h"
#include "engine/audio/WavWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <numbers>

using namespace engine;
namespace fs = std::filesystem;

namespace {

struct WavFiles : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        // The process id and test name keep runs that happen side by side out of each other's
        // files.
        dir = fs::temp_directory_path() /
              ("contort-wav-" + std::to_string(::getpid()) + "-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_F(WavFiles, WrittenToneLoadsAtTheOutputRate) {
    // A tenth of a second of 440 Hz at 22050 Hz: the loader has to resample it.
    const int rate = 22050;
    std::vector<float> tone(rate / 10);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.8f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 440.0 * i / rate));
    const std::string file = (dir / "tick.wav").string();
    std::string error;
    ASSERT_TRUE(WavWriter::WriteMono16(file, tone, rate, error)) << error;
    // A 44-byte header and two bytes per sample: 2205 samples give 44 + 4410 = 4454 bytes.
    EXPECT_EQ(fs::file_size(file), 44u + 2u * tone.size());

    auto clip = AudioClip::LoadFromFile(file, error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->channels(), 1);
    EXPECT_EQ(clip->frequency(), AudioClip::kOutputRate);
    // Resampling may shift the length and peak slightly, hence the tolerances here and below.
    EXPECT_NEAR(clip->length(), 0.1, 2e-3);
    float peak = 0.0f;
    for (float s : clip->samples()) peak = std::max(peak, std::abs(s));
    EXPECT_NEAR(peak, 0.8f, 0.03f);
}

TEST_F(WavFiles, SamplesAreClampedWhenWritten) {
    // 2.0 and -2.0 lie outside the range 16 bits can hold; without clamping they could wrap to a
    // wrong value or sign.
    std::vector<std::uint8_t> bytes = WavWriter::EncodeMono16(std::vector<float>{2.0f, -2.0f, 0.0f}, AudioClip::kOutputRate);
    std::string error;
    auto clip = AudioClip::FromWavBytes(bytes, "clamped", error);
    ASSERT_TRUE(clip) << error;
    ASSERT_EQ(clip->frames(), 3u);
    EXPECT_NEAR(clip->samples()[0], 1.0f, 1e-3f);
    EXPECT_NEAR(clip->samples()[1], -1.0f, 1e-3f);
}

TEST_F(WavFiles, BadFilesAreErrorsNamingTheFile) {
    const std::string junk = (dir / "junk.wav").string();
    std::ofstream(junk) << "this is not a sound";
    std::string error;
    EXPECT_FALSE(AudioClip::LoadFromFile(junk, error));
    EXPECT_NE(error.find(junk + ": "), std::string::npos) << error;
    const std::string missing = (dir / "missing.wav").string();
    EXPECT_FALSE(AudioClip::LoadFromFile(missing, error));
    EXPECT_NE(error.find(missing + ": cannot be read"), std::string::npos) << error;
    // The parent directories do not exist, so the file cannot be opened for writing.
    EXPECT_FALSE(WavWriter::WriteMono16((dir / "no" / "such" / "dir.wav").string(), std::vector<float>{0.0f}, 8000, error));
    EXPECT_NE(error.find("dir.wav"), std::string::npos) << error;
}

}  // namespace
