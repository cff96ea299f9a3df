// Fill once's sample lookups, batched against one at a time: read as the ratio
// BM_SlotSamplerScalar / BM_SlotSampler of one run (BM_SlotSamplerSse2 shows the narrower lanes).
// The inputs are those of BM_BendFillOnce: 300 distinct x over 12 units, along a bent section's
// three rolled and scaled curves, from an interval start that slides frame by frame.

#include "curves/BendLayout.h"
#include "curves/CurveSample.h"
#include "curves/SlotSampler.h"
#include "curves/Spline.h"
#include "engine/core/Math.h"
#include "engine/core/Scene.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;
namespace Math = engine::Math;

namespace {

constexpr int kSlots = 300;
constexpr float kSourceLength = 12.0f;

std::shared_ptr<SplineNode> Node(Vector3 position, Vector3 direction) {
    return std::make_shared<SplineNode>(position, direction);
}

// The scene takes ownership of the spline component, so the raw pointer is good only as long as
// this struct lives. The slots vector is kept between frames, so its storage is reused after the
// first one.
struct SamplerScene {
    engine::Scene scene;
    Spline* spline = nullptr;
    std::vector<float> distinctX;
    std::vector<BendLayout::Slot> slots;

    SamplerScene() {
        auto owned = std::make_unique<Spline>();
        owned->nodes = {Node(Vector3(0, 0, 0), Vector3(3, 1, 3)), Node(Vector3(6, 2, 10), Vector3(9, 2, 12)),
                        Node(Vector3(4, -1, 20), Vector3(2, -2, 23)), Node(Vector3(-2, 0, 30), Vector3(-4, 1, 32))};
        // Roll, scale and up are each changed on a different node, so the curves between them
        // differ in more than shape.
        owned->nodes[1]->SetRoll(25.0f);
        owned->nodes[2]->SetScale(Vector2(1.3f, 0.8f));
        owned->nodes[3]->SetUp(Vector3(0.2f, 1.0f, 0.0f));
        spline = &static_cast<Spline&>(scene.CreateObject("Contortion").AddComponent(std::move(owned)));
        for (int j = 0; j < kSlots; ++j) {
            // Dividing by kSlots - 1 puts both ends in: slot 0 is at 0, slot 299 at exactly 12,
            // about 0.04 apart.
            distinctX.push_back(kSourceLength * static_cast<float>(j) / static_cast<float>(kSlots - 1));
        }
    }
};

// Slides the start from 2.0 to 6.99 in steps of 0.01 and begins again at frame 500, however many
// iterations run.
float FrameStart(std::int64_t frame) { return 2.0f + 0.01f * static_cast<float>(frame % 500); }

// The lookups as fill once makes them one slot at a time.
void ScalarSlots(const Spline& spline, float intervalStart, const std::vector<float>& distinctX,
                 std::vector<BendLayout::Slot>& slots) {
    // Static, so the fixed quarter turn is worked out once and not in each timed frame.
    static const Quaternion alongX = Math::Euler(0.0f, -90.0f, 0.0f);
    const float length = spline.Length();
    slots.resize(distinctX.size());
    for (std::size_t k = 0; k < distinctX.size(); ++k) {
        float d = intervalStart + distinctX[k];
        if (d > length) {
            // Past the end, a loop wraps round and an open curve stays at its end: with length 30,
            // start 25 and x = 12, d = 37 becomes 7 or 30. Without the length test, a loop of zero
            // length would subtract forever.
            if (spline.IsLoop() && length > 0.0f) {
                while (d > length) d -= length;
            } else {
                d = length;
            }
        }
        const CurveSample sample = spline.GetSampleAtDistance(d);
        BendLayout::Slot& slot = slots[k];
        // Roll is stored apart from the orientation, as a turn about x.
        slot.roll = Math::AngleAxis(sample.roll, Vector3(1, 0, 0));
        slot.orientation = sample.Rotation() * alongX;
        slot.location = sample.location;
        slot.scale = sample.scale;
    }
}

void BM_SlotSamplerScalar(benchmark::State& state) {
    SamplerScene s;
    std::int64_t frame = 0;
    for (auto _ : state) {
        ScalarSlots(*s.spline, FrameStart(frame++), s.distinctX, s.slots);
        benchmark::DoNotOptimize(s.slots.data());
    }
    state.SetItemsProcessed(state.iterations() * kSlots);
}
BENCHMARK(BM_SlotSamplerScalar)->Unit(benchmark::kMicrosecond);

void RunSampler(benchmark::State& state, bool allowAvx2) {
    SamplerScene s;
    SlotSampler sampler;
    // This switch is static and outlives the sampler, so it is set before the first sample and put
    // back to true after the loop; otherwise the SSE2 run would hold back later ones.
    SlotSampler::AllowAvx2(allowAvx2);
    std::int64_t frame = 0;
    for (auto _ : state) {
        sampler.Sample(*s.spline, FrameStart(frame++), 0.0f, s.distinctX, s.slots);
        benchmark::DoNotOptimize(s.slots.data());
    }
    SlotSampler::AllowAvx2(true);
    state.SetItemsProcessed(state.iterations() * kSlots);
}

void BM_SlotSampler(benchmark::State& state) {
    RunSampler(state, true);
    // Read after RunSampler has allowed AVX2 again, so the label reflects what the sampler picks
    // with permission given.
    state.SetLabel(SlotSampler::UsesAvx2() ? "avx2" : "sse2");
}
BENCHMARK(BM_SlotSampler)->Unit(benchmark::kMicrosecond);

void BM_SlotSamplerSse2(benchmark::State& state) { RunSampler(state, false); }
BENCHMARK(BM_SlotSamplerSse2)->Unit(benchmark::kMicrosecond);

}  // namespace
