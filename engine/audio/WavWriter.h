#pragma once
// Writes sounds as plain WAV files, for the tools that make the game's short effects.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace engine {

/// 16-bit PCM mono WAV encoding.
class WavWriter {
public:
    /// The bytes of a WAV file holding `samples` (clamped to -1..1) at `sampleRate` Hz.
    static std::vector<std::uint8_t> EncodeMono16(std::span<const float> samples, int sampleRate);
    /// Writes that file to `path`; false with `error` naming the file when it cannot.
    static bool WriteMono16(const std::string& path, std::span<const float> samples, int sampleRate,
                            std::string& error);
};

}  // namespace engine
