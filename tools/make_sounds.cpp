// Synthesises the game's five short sound effects into assets/Sounds/ as WAV files.
// Usage: make_sounds [output folder]   (default: the checkout's assets/Sounds)

#include "engine/audio/WavWriter.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// Each effect is a small formula that Render samples into a mono float buffer; main collects the
// buffers in a list and writes them out only once all are rendered. The noisy effects share one
// random generator, and two of them also share a filter state, so the order in which they are
// rendered shapes their samples.
constexpr int kRate = 22050;
constexpr float kTau = 6.2831853f;

// Calls f once per sample in rising time order, which formulas that carry state between calls rely
// on. t is in seconds and u runs from 0 to just below 1: 0.5 seconds gives 11025 samples, the last
// at u = 11024/11025.
std::vector<float> Render(float seconds, const std::function<float(float t, float u)>& f) {
    int n = static_cast<int>(seconds * kRate);
    std::vector<float> out(n);
    for (int i = 0; i < n; ++i) {
        float t = static_cast<float>(i) / kRate;
        out[i] = f(t, t / seconds);
    }
    return out;
}

// Linear fade in and out, both given as fractions of the sound's length. With attack 0.05 and
// release 0.5, u = 0.75 gives 0.25 / 0.5 = 0.5. Attack and release should not sum above 1, or the
// level jumps where they meet.
float Envelope(float u, float attack, float release) {
    if (u < attack) return u / attack;
    if (u > 1.0f - release) return (1.0f - u) / release;
    return 1.0f;
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path out = argc > 1 ? argv[1] : std::filesystem::path(CONTORT_DEFAULT_ASSETS) / "Sounds";
    std::filesystem::create_directories(out);
    // The fixed seed makes repeated runs of the same build draw the same noise.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);

    struct Sound {
        const char* name;
        std::vector<float> samples;
    };
    // Captured by reference, so it carries over from sample to sample and from sprayCan into
    // paint.
    float lowpass = 0.0f;
    std::vector<Sound> sounds;
    // A hiss that fades: the spray can.
    sounds.push_back({"sprayCan", Render(0.45f, [&](float, float u) {
                          // Moves 35% of the way to a new random value, which dulls the hiss.
                          lowpass += 0.35f * (noise(rng) - lowpass);
                          return 0.5f * lowpass * Envelope(u, 0.05f, 0.5f);
                      })});
    // A soft brush stroke: band-limited noise swelling and falling.
    sounds.push_back({"paint", Render(0.35f, [&](float, float u) {
                          // The smaller step smooths far more than in sprayCan, leaving a quieter
                          // signal, hence the larger gain of 1.6.
                          lowpass += 0.08f * (noise(rng) - lowpass);
                          return 1.6f * lowpass * std::sin(3.14159f * u);
                      })});
    // A rising three-note fanfare for the end of a level.
    sounds.push_back({"endLevel", Render(0.9f, [](float t, float u) {
                          float f = u < 0.33f ? 523.25f : (u < 0.66f ? 659.25f : 783.99f);
                          // Restarts the envelope for each note: u = 0.5 gives about 0.5, midway
                          // through the second.
                          float local = std::fmod(u, 0.333f) / 0.333f;
                          return 0.35f * (std::sin(kTau * f * t) + 0.3f * std::sin(2 * kTau * f * t)) *
                                 Envelope(local, 0.05f, 0.3f);
                      })});
    // A peeling sound: a downward noisy sweep.
    sounds.push_back({"peeling", Render(0.5f, [&](float t, float u) {
                          float f = 900.0f - 700.0f * u;
                          return 0.3f * std::sin(kTau * f * t) * (0.6f + 0.4f * noise(rng)) * Envelope(u, 0.02f, 0.4f);
                      })});
    // A short tick.
    sounds.push_back({"tick", Render(0.06f, [](float t, float u) {
                          // The decay reaches about 0.0001 by the end, so no release is needed.
                          return 0.6f * std::sin(kTau * 1800.0f * t) * std::exp(-9.0f * u);
                      })});

    int failures = 0;
    for (auto& s : sounds) {
        std::string error;
        std::string path = (out / (std::string(s.name) + ".wav")).string();
        if (!engine::WavWriter::WriteMono16(path, s.samples, kRate, error)) {
            std::fprintf(stderr, "make_sounds: %s\n", error.c_str());
            // One failed file doesn't stop the rest; it only turns the exit code to 1.
            ++failures;
        } else {
            std::printf("wrote %s\n", path.c_str());
        }
    }
    return failures == 0 ? 0 : 1;
}
