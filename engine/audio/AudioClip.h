#pragma once
// Decoded sound: float samples at the output rate, ready to mix.

#include "engine/core/Asset.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

/// A sound held in memory as interleaved float samples (mono or stereo) at `kOutputRate`.
class AudioClip : public Asset {
public:
    static constexpr int kOutputRate = 48000;  ///< Sample rate of every clip and of the output (Hz).

    /// Reads a WAV file (any PCM or float format SDL decodes); on failure returns null and
    /// says why, naming the file, in `error`.
    static std::shared_ptr<AudioClip> LoadFromFile(const std::string& file, std::string& error);
    /// Same for the bytes of a WAV file held in memory; `what` names it in messages.
    static std::shared_ptr<AudioClip> FromWavBytes(std::span<const std::uint8_t> bytes, const std::string& what,
                                                   std::string& error);
    /// A clip made in code: `samples` interleaved for `channels` (1 or 2) at `kOutputRate`.
    static std::shared_ptr<AudioClip> Create(const std::string& name, std::vector<float> samples, int channels);

    int channels() const { return channels_; }                     ///< 1 (mono) or 2 (stereo).
    int frequency() const { return kOutputRate; }                  ///< Samples per second per channel (Hz).
    std::size_t frames() const { return samples_.size() / channels_; }  ///< Samples per channel.
    double length() const { return static_cast<double>(frames()) / kOutputRate; }  ///< Duration (s).
    const std::vector<float>& samples() const { return samples_; } ///< Interleaved, nominally in -1..1.

private:
    std::vector<float> samples_;
    int channels_ = 1;
};

}  // namespace engine
