/*
 * Serves integers and floats from one shared Mersenne Twister; each draw moves the sequence on for
 * later callers.
 */
#include "engine/core/Random.h"

#include <random>

namespace engine {
namespace {
std::mt19937& Generator() {
    // The fixed seed makes runs repeat even when InitState is not called.
    static std::mt19937 gen(12345u);
    return gen;
}
}  // namespace

void Random::InitState(std::uint32_t seed) { Generator().seed(seed); }

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // The distribution includes both ends, so Range(0, 3) draws from 0 to 2.
    std::uniform_int_distribution<int> dist(minInclusive, maxExclusive - 1);
    return dist(Generator());
}

float Random::Range(float minInclusive, float maxInclusive) {
    if (maxInclusive <= minInclusive) return minInclusive;
    // Draw on a closed interval: 2^24 equally spaced steps including both ends.
    std::uniform_int_distribution<std::uint32_t> dist(0, 1u << 24);
    float f = static_cast<float>(dist(Generator())) / static_cast<float>(1u << 24);
    return minInclusive + (maxInclusive - minInclusive) * f;
}

float Random::value() { return Range(0.0f, 1.0f); }

}  // namespace engine
