#pragma once
// The one seedable random generator, so that a run with the same seed and inputs repeats exactly.

#include <cstdint>

namespace engine {

/// Uniform random numbers from one process-wide generator.
class Random {
public:
    static void InitState(std::uint32_t seed);       ///< Restarts the sequence.
    static int Range(int minInclusive, int maxExclusive);  ///< Integer in [min, max); min when the range is empty.
    static float Range(float minInclusive, float maxInclusive);  ///< Float in [min, max].
    static float value();                             ///< Float in [0, 1].
};

}  // namespace engine
