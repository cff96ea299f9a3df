#pragma once

#include "curves/BendLayout.h"
#include "curves/CubicBezierCurve.h"
#include "curves/CurveSample.h"
#include "curves/Spline.h"
#include "engine/async/WorkTeam.h"

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

/// Fill once's slots (one curve sample per distinct source x), computed several at a time.
///
/// Why it batches: after the lookup, each slot is one long chain of dependent square roots and
/// divisions (the blended tangent's normalisation, the side's, the look rotation's lengths, the
/// quaternion's root and normalisation). One slot at a time the CPU mostly waits for each step's
/// result. So only the cheap part of each lookup stays scalar: the distance's wrap or clamp, the
/// walk over the curves and the table search that give two table samples and a blend fraction,
/// and the roll's sine and cosine. The rest runs for 4 slots at once (SSE2) or 8 (AVX2, chosen at
/// run time where the CPU has it), each lane doing exactly the float operations, in the same
/// order, of CurveSample::Lerp and Rotation, the angle-axis and quaternion products of the slot;
/// the branches of those functions become per-lane selections. The slots are therefore
/// bit-identical to computing them one by one, and bad distances raise the very exceptions of
/// Spline::GetSampleAtDistance and CubicBezierCurve::GetSampleAtDistance.
class SlotSampler {
public:
    /// Fills `slots` (resized to distinctX.size()): slot k holds the sample at distance
    /// distinctX[k] - minX past `intervalStart` along `spline` (units), wrapped back past the end
    /// of a looping spline and held at the end of any other. Any order of x works; ascending
    /// (as BendLayout lists them) is the fastest. With a `team`, the lookups and lanes of many
    /// slots run on its threads side by side, to the same bits.
    void Sample(const Spline& spline, float intervalStart, float minX, std::span<const float> distinctX,
                std::vector<BendLayout::Slot>& slots, engine::WorkTeam* team = nullptr);
    /// The same along one curve from its start, distances held at the curve's length.
    void Sample(const CubicBezierCurve& curve, float minX, std::span<const float> distinctX,
                std::vector<BendLayout::Slot>& slots, engine::WorkTeam* team = nullptr);
    /// The fewest slots worth a thread of their own.
    static constexpr std::size_t kSlotsPerPart = 64;

    /// Exists for tests, to run both lane widths on one machine: false keeps every sampler on the
    /// SSE2 lanes even where the CPU has AVX2; true (the default) lets them use AVX2 where it has.
    static void AllowAvx2(bool allowed);
    /// True when samplers compute 8 slots at a time: the CPU has AVX2 and it is allowed.
    static bool UsesAvx2();

    /// One slot's lookup, handed from the scalar part to the lanes.
    struct Pick {
        const CurveSample* a;  ///< The table sample at or before the distance.
        const CurveSample* b;  ///< The first table sample at or beyond it.
        float t;               ///< Blend fraction from a to b, as the table search computes it (unclamped).
        float cosHalfRoll;     ///< Cosine of half the blended roll angle.
        float sinHalfRoll;     ///< Sine of half the blended roll angle.
    };

private:
    // The last table search, so that the next one at a greater distance on the same curve can
    // go on from where it stopped instead of bisecting the table again.
    struct Hint {
        const CubicBezierCurve* curve = nullptr;
        float distance = 0.0f;
        std::size_t index = 0;
        bool same = false;  // samples[index] == samples[index - 1] (or itself at index 0)
    };

    // Sizes the slot and pick lists for `count` slots and forgets the last fill's search.
    void Start(std::size_t count, std::vector<BendLayout::Slot>& slots);
    // Fetches the curve's table into the caches ahead of the lookups.
    static void WarmUp(const CubicBezierCurve& curve);
    // Whether the curve's table distances never fall (then it may be bisected).
    static bool Climbs(const CubicBezierCurve& curve);
    // Slot k's pick at distance d along `curve`, through the curve's own lookup where the table
    // search cannot give it; `ordered` is Climbs(curve) once known (-1 before).
    void PickInCurve(const CubicBezierCurve& curve, signed char& ordered, float d, std::size_t k);
    // The table search alone: false, with nothing picked, where it cannot give slot k's pick.
    bool SearchCurve(const CubicBezierCurve& curve, signed char ordered, float d, std::size_t k, Hint& hint);
    // Where part k of `parts` starts among `count` slots.
    static std::size_t PartStart(std::size_t count, unsigned parts, unsigned k);
    void PickFromSample(const CurveSample& sample, std::size_t k);
    void Finish(std::vector<BendLayout::Slot>& slots, engine::WorkTeam* team);
    // The rolls and the lanes of slots [from, to).
    void FinishRange(BendLayout::Slot* slots, std::size_t from, std::size_t to);

    std::vector<Pick> picks_;
    std::vector<signed char> ordered_;  // per spline curve: distances ordered (1), not (0), unknown (-1)
    Hint hint_;
    // Slots whose lookup ended outside the fast path without an error: computed whole, one by one.
    std::vector<std::pair<std::size_t, BendLayout::Slot>> direct_;
};
