#include "curves/SlotSampler.h"

#include "engine/core/Math.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define CONTORT_SLOT_LANES 1
#define CONTORT_SLOT_AVX2 1
#elif defined(__GNUC__) && defined(__SSE2__)
#include <emmintrin.h>
#define CONTORT_SLOT_LANES 1
#endif

using engine::Quaternion;
using engine::Vector3;
namespace Math = engine::Math;

namespace {

// Spline::GetSampleAtDistance's allowance past a curve's end (its walk is mirrored below).
constexpr float kCurveEndTolerance = 0.0001f;

std::atomic<bool> avx2Allowed{true};

// The axis of Math::AngleAxis(roll, axis) after its division by the axis' length.
Vector3 UnitAxis(Vector3 axis) { return axis / glm::length(axis); }

// The source runs along its x axis; fill once turns that onto the curve's forward.
const Quaternion& AlongX() {
    static const Quaternion alongX = Math::Euler(0.0f, -90.0f, 0.0f);
    return alongX;
}

// The slot of one sample, the straightforward way.
BendLayout::Slot SlotOf(const CurveSample& sample) {
    BendLayout::Slot slot;
    slot.roll = Math::AngleAxis(sample.roll, Vector3(1, 0, 0));
    slot.orientation = sample.Rotation() * AlongX();
    slot.location = sample.location;
    slot.scale = sample.scale;
    return slot;
}

#if defined(CONTORT_SLOT_LANES)

// ---- Lanes: W slots side by side, one float of each in a vector ----
//
// The arithmetic is written once on GCC's vector types, whose operators act lane by lane with
// the same rounding as the scalar ones; conditions are lane masks and `mask ? a : b` selects.
// Every helper but the AVX2 square root is forced inline into the driver of its width, and none
// takes or returns a bare vector by value (only structs of several, which travel in memory under
// either ABI, or references): no 256-bit value crosses a call outside AVX2 code.

#define CONTORT_LANE inline __attribute__((always_inline))

template <int W>
struct Lanes {
    typedef float F __attribute__((vector_size(4 * W)));
    typedef int I __attribute__((vector_size(4 * W)));
    static constexpr int width = W;
    static void Sqrt(F& v);
};

template <>
CONTORT_LANE void Lanes<4>::Sqrt(F& v) {
    v = reinterpret_cast<F>(_mm_sqrt_ps(reinterpret_cast<__m128>(v)));
}

#if defined(CONTORT_SLOT_AVX2)
// Not forced inline (the generic code it is called from is not AVX2 code until it is inlined
// into the AVX2 driver); it takes its vector by reference, so a call would still be sound.
template <>
__attribute__((target("avx2"))) inline void Lanes<8>::Sqrt(F& v) {
    v = reinterpret_cast<F>(_mm256_sqrt_ps(reinterpret_cast<__m256>(v)));
}
#endif

template <class L>
struct V3 {
    typename L::F x, y, z;
};

template <class L>
struct Q4 {
    typename L::F w, x, y, z;
};

// glm::cross.
template <class L>
CONTORT_LANE V3<L> Cross(const V3<L>& a, const V3<L>& b) {
    return {a.y * b.z - b.y * a.z, a.z * b.x - b.z * a.x, a.x * b.y - b.x * a.y};
}

// glm::length: the root of glm::dot's ((x x + y y) + z z).
template <class L>
CONTORT_LANE void Length(const V3<L>& v, typename L::F& length) {
    length = v.x * v.x + v.y * v.y + v.z * v.z;
    L::Sqrt(length);
}

// Vector3 / float.
template <class L>
CONTORT_LANE V3<L> Divide(const V3<L>& v, const typename L::F& s) {
    return {v.x / s, v.y / s, v.z / s};
}

// Math::Lerp of vectors, `t` already clamped to [0, 1].
template <class L>
CONTORT_LANE V3<L> Lerp(const V3<L>& a, const V3<L>& b, const typename L::F& t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

// Math::Normalize: zero at a length of 1e-5 or less.
template <class L>
CONTORT_LANE V3<L> Normalize(const V3<L>& v) {
    typename L::F length;
    Length(v, length);
    const auto keep = length > 1e-5f;
    const typename L::F zero{};
    return {keep ? v.x / length : zero, keep ? v.y / length : zero, keep ? v.z / length : zero};
}

// Quaternion * Vector3 (glm): v + ((uv w) + uuv) 2 with uv = q.xyz × v and uuv = q.xyz × uv.
template <class L>
CONTORT_LANE V3<L> Rotate(const Q4<L>& q, const V3<L>& v) {
    const V3<L> axis{q.x, q.y, q.z};
    const V3<L> uv = Cross(axis, v);
    const V3<L> uuv = Cross(axis, uv);
    return {v.x + ((uv.x * q.w) + uuv.x) * 2.0f, v.y + ((uv.y * q.w) + uuv.y) * 2.0f,
            v.z + ((uv.z * q.w) + uuv.z) * 2.0f};
}

// Quaternion * Quaternion (glm), `q` the same in every lane.
template <class L>
CONTORT_LANE Q4<L> Multiply(const Q4<L>& p, const Quaternion& q) {
    return {p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z, p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y,
            p.w * q.y + p.y * q.w + p.z * q.x - p.x * q.z, p.w * q.z + p.z * q.w + p.x * q.y - p.y * q.x};
}

// glm::quat_cast of the matrix with columns r, u, f: the biggest of the four candidates is
// chosen lane by lane, ties going to the earlier one as glm's strict comparisons do.
template <class L>
CONTORT_LANE Q4<L> FromColumns(const V3<L>& r, const V3<L>& u, const V3<L>& f) {
    using F = typename L::F;
    using I = typename L::I;
    // m[0] = r, m[1] = u, m[2] = f; m[c][r] is column c, row r.
    const F fourX = r.x - u.y - f.z;
    const F fourY = u.y - r.x - f.z;
    const F fourZ = f.z - r.x - u.y;
    const F fourW = r.x + u.y + f.z;
    const I zero{};
    I index = zero;
    F biggest = fourW;
    const I x = fourX > biggest;
    index = x ? zero + 1 : index;
    biggest = x ? fourX : biggest;
    const I y = fourY > biggest;
    index = y ? zero + 2 : index;
    biggest = y ? fourY : biggest;
    const I z = fourZ > biggest;
    index = z ? zero + 3 : index;
    biggest = z ? fourZ : biggest;

    F value = biggest + 1.0f;
    L::Sqrt(value);
    value = value * 0.5f;
    const F mult = 0.25f / value;
    const F a = (u.z - f.y) * mult;  // (m[1][2] - m[2][1]) mult
    const F b = (f.x - r.z) * mult;  // (m[2][0] - m[0][2]) mult
    const F c = (r.y - u.x) * mult;  // (m[0][1] - m[1][0]) mult
    const F d = (r.y + u.x) * mult;  // (m[0][1] + m[1][0]) mult
    const F e = (f.x + r.z) * mult;  // (m[2][0] + m[0][2]) mult
    const F g = (u.z + f.y) * mult;  // (m[1][2] + m[2][1]) mult
    const I is0 = index == 0, is1 = index == 1, is2 = index == 2;
    return {is0 ? value : (is1 ? a : (is2 ? b : c)), is0 ? a : (is1 ? value : (is2 ? d : e)),
            is0 ? b : (is1 ? d : (is2 ? value : g)), is0 ? c : (is1 ? e : (is2 ? g : value))};
}

// glm::normalize of a quaternion: the identity where the length is not positive.
template <class L>
CONTORT_LANE Q4<L> Normalize(const Q4<L>& q) {
    using F = typename L::F;
    F length = (q.w * q.w + q.x * q.x) + (q.y * q.y + q.z * q.z);
    L::Sqrt(length);
    const auto bad = length <= 0.0f;
    const F oneOverLength = 1.0f / length;
    const F zero{};
    const F one = zero + 1.0f;
    return {bad ? one : q.w * oneOverLength, bad ? zero : q.x * oneOverLength, bad ? zero : q.y * oneOverLength,
            bad ? zero : q.z * oneOverLength};
}

// Math::LookRotation, its two early cases as selections.
template <class L>
CONTORT_LANE Q4<L> LookRotation(const V3<L>& forward, const V3<L>& up) {
    using F = typename L::F;
    using I = typename L::I;
    const F zero{};
    const F one = zero + 1.0f;
    F forwardLength;
    Length(forward, forwardLength);
    const auto degenerate = forwardLength < 1e-6f;
    const V3<L> f = Divide(forward, forwardLength);
    V3<L> r = Cross(up, f);
    F rightLength;
    Length(r, rightLength);
    // Forward parallel to up: the right axis comes from y, or from x when forward is near y.
    const auto parallel = rightLength < 1e-6f;
    const F absY = reinterpret_cast<F>(reinterpret_cast<I>(f.y) & 0x7fffffff);
    const auto fromY = absY < 0.9f;
    const V3<L> other{fromY ? zero : one, fromY ? one : zero, zero};
    const V3<L> otherRight = Cross(other, f);
    F otherLength;
    Length(otherRight, otherLength);
    r = {parallel ? otherRight.x : r.x, parallel ? otherRight.y : r.y, parallel ? otherRight.z : r.z};
    rightLength = parallel ? otherLength : rightLength;
    r = Divide(r, rightLength);
    const V3<L> u = Cross(f, r);
    const Q4<L> q = Normalize(FromColumns(r, u, f));
    return {degenerate ? one : q.w, degenerate ? zero : q.x, degenerate ? zero : q.y, degenerate ? zero : q.z};
}

// Slots first .. first + count - 1 (count at most W) from their picks: CurveSample::Lerp, then
// Rotation, then the turn along x. Lanes past `count` repeat the last pick and are dropped.
template <class L>
CONTORT_LANE void SampleLanes(const SlotSampler::Pick* picks, std::size_t count, BendLayout::Slot* slots) {
    using F = typename L::F;
    constexpr int W = L::width;
    enum { kLocation = 0, kTangent = 3, kUp = 6, kScale = 9, kPerSample = 11 };
    alignas(32) float in[2 * kPerSample + 3][W];
    const auto put = [&](int at, int i, const CurveSample& s) __attribute__((always_inline)) {
        in[at + kLocation][i] = s.location.x;
        in[at + kLocation + 1][i] = s.location.y;
        in[at + kLocation + 2][i] = s.location.z;
        in[at + kTangent][i] = s.tangent.x;
        in[at + kTangent + 1][i] = s.tangent.y;
        in[at + kTangent + 2][i] = s.tangent.z;
        in[at + kUp][i] = s.up.x;
        in[at + kUp + 1][i] = s.up.y;
        in[at + kUp + 2][i] = s.up.z;
        in[at + kScale][i] = s.scale.x;
        in[at + kScale + 1][i] = s.scale.y;
    };
    for (int i = 0; i < W; ++i) {
        const SlotSampler::Pick& p = picks[std::min<std::size_t>(static_cast<std::size_t>(i), count - 1)];
        put(0, i, *p.a);
        put(kPerSample, i, *p.b);
        in[2 * kPerSample][i] = p.t;
        in[2 * kPerSample + 1][i] = p.cosHalfRoll;
        in[2 * kPerSample + 2][i] = p.sinHalfRoll;
    }
    F v[2 * kPerSample + 3];
    for (int s = 0; s < 2 * kPerSample + 3; ++s) std::memcpy(&v[s], in[s], sizeof(F));
    const F* a = v;
    const F* b = v + kPerSample;
    const F zero{};
    const F one = zero + 1.0f;

    // Math::Clamp01.
    const F rawT = v[2 * kPerSample];
    const F t = rawT < 0.0f ? zero : (rawT > 1.0f ? one : rawT);
    const auto lerp = [&](int at) __attribute__((always_inline)) {
        return Lerp<L>({a[at], a[at + 1], a[at + 2]}, {b[at], b[at + 1], b[at + 2]}, t);
    };
    const V3<L> location = lerp(kLocation);
    const V3<L> tangent = Normalize(lerp(kTangent));
    const V3<L> up = lerp(kUp);
    const F scaleX = a[kScale] + (b[kScale] - a[kScale]) * t;
    const F scaleY = a[kScale + 1] + (b[kScale + 1] - a[kScale + 1]) * t;

    // CurveSample::Rotation: the up vector rolled about z, the side, the up that is square to
    // the tangent, then the look rotation.
    static const Vector3 zAxis = UnitAxis(Vector3(0, 0, 1));
    const F c = v[2 * kPerSample + 1];
    const F s = v[2 * kPerSample + 2];
    const Q4<L> roll{c, zAxis.x * s, zAxis.y * s, zAxis.z * s};
    const V3<L> rolledUp = Rotate(roll, up);
    const V3<L> side = Normalize(Cross(rolledUp, tangent));
    const V3<L> upVector = Cross(tangent, side);
    const Q4<L> orientation = Multiply(LookRotation(tangent, upVector), AlongX());

    alignas(32) float out[9][W];
    const F results[9] = {orientation.w, orientation.x, orientation.y, orientation.z, location.x,
                          location.y,    location.z,    scaleX,        scaleY};
    for (int r = 0; r < 9; ++r) std::memcpy(out[r], &results[r], sizeof(F));
    for (std::size_t i = 0; i < count; ++i) {
        BendLayout::Slot& slot = slots[i];
        slot.orientation = Quaternion(out[0][i], out[1][i], out[2][i], out[3][i]);
        slot.location = Vector3(out[4][i], out[5][i], out[6][i]);
        slot.scale = engine::Vector2(out[7][i], out[8][i]);
    }
}

template <class L>
CONTORT_LANE void SampleAll(const SlotSampler::Pick* picks, std::size_t count, BendLayout::Slot* slots) {
    constexpr std::size_t W = L::width;
    for (std::size_t first = 0; first < count; first += W) {
        SampleLanes<L>(picks + first, std::min(W, count - first), slots + first);
    }
}

void SampleSse2(const SlotSampler::Pick* picks, std::size_t count, BendLayout::Slot* slots) {
    SampleAll<Lanes<4>>(picks, count, slots);
}

#if defined(CONTORT_SLOT_AVX2)
__attribute__((target("avx2"))) void SampleAvx2(const SlotSampler::Pick* picks, std::size_t count,
                                                BendLayout::Slot* slots) {
    SampleAll<Lanes<8>>(picks, count, slots);
}
#endif

#endif  // CONTORT_SLOT_LANES

bool CpuHasAvx2() {
#if defined(CONTORT_SLOT_AVX2)
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
#else
    return false;
#endif
}

}  // namespace

std::size_t SlotSampler::PartStart(std::size_t count, unsigned parts, unsigned k) {
    // Cut at whole blocks of eight, so that every part but the last fills its lanes.
    return k == parts ? count : (count * k / parts) / 8 * 8;
}

void SlotSampler::AllowAvx2(bool allowed) { avx2Allowed.store(allowed, std::memory_order_relaxed); }

bool SlotSampler::UsesAvx2() { return CpuHasAvx2() && avx2Allowed.load(std::memory_order_relaxed); }

void SlotSampler::Start(std::size_t count, std::vector<BendLayout::Slot>& slots) {
    slots.resize(count);
    picks_.resize(count);
    direct_.clear();
    hint_ = Hint{};
}

void SlotSampler::Sample(const Spline& spline, float intervalStart, float minX, std::span<const float> distinctX,
                         std::vector<BendLayout::Slot>& slots, engine::WorkTeam* team) {
    const std::size_t count = distinctX.size();
    Start(count, slots);
    const auto& curves = spline.GetCurves();
    ordered_.resize(curves.size());
    for (std::size_t i = 0; i < curves.size(); ++i) ordered_[i] = Climbs(*curves[i]) ? 1 : 0;
    for (const auto& curve : curves) WarmUp(*curve);
    const float length = spline.Length();
    // MeshBender's wrap or clamp of the distance.
    auto distanceOf = [&](std::size_t k) {
        float d = intervalStart + (distinctX[k] - minX);
        if (d > length) {
            if (spline.IsLoop() && length > 0.0f) {
                while (d > length) d -= length;
            } else {
                d = length;
            }
        }
        return d;
    };
    // Spline::GetSampleAtDistance's walk: the curve at distance d, and how far along it; none
    // outside the spline or where the walk gets lost.
    auto curveAt = [&](float d, float& rest) -> std::size_t {
        if (d < 0.0f || d > length) return curves.size();
        rest = d;
        for (std::size_t i = 0; i < curves.size(); ++i) {
            const float curveLength = curves[i]->Length();
            if (curveLength < rest && rest < curveLength + kCurveEndTolerance) rest = curveLength;
            if (rest <= curveLength) return i;
            rest -= curveLength;
        }
        return curves.size();
    };

    const unsigned parts = team ? team->PartsFor(count, kSlotsPerPart) : 1;
    if (parts > 1) {
        // Each part looks up its own slots and finishes them, so that the lookups are shared too
        // and stay on the thread that uses them.
        std::atomic<bool> leftFastPath{false};
        team->Run(parts, [&](unsigned p) {
            const std::size_t from = PartStart(count, parts, p), to = PartStart(count, parts, p + 1);
            Hint hint;
            for (std::size_t k = from; k < to; ++k) {
                float rest = 0.0f;
                const std::size_t i = curveAt(distanceOf(k), rest);
                if (i == curves.size() || !SearchCurve(*curves[i], ordered_[i], rest, k, hint)) {
                    leftFastPath.store(true, std::memory_order_relaxed);
                    return;
                }
            }
            FinishRange(slots.data(), from, to);
        });
        if (!leftFastPath.load(std::memory_order_relaxed)) return;
        // Some lookup needs the spline's or a curve's own: all of them again, one after the other,
        // so that the first bad distance raises its error.
        Start(count, slots);
    }
    for (std::size_t k = 0; k < count; ++k) {
        const float d = distanceOf(k);
        float rest = 0.0f;
        const std::size_t i = curveAt(d, rest);
        if (i < curves.size()) {
            PickInCurve(*curves[i], ordered_[i], rest, k);
        } else {
            // Outside the spline, or lost in the walk: the lookup itself raises its error.
            PickFromSample(spline.GetSampleAtDistance(d), k);
        }
    }
    Finish(slots, nullptr);
}

void SlotSampler::Sample(const CubicBezierCurve& curve, float minX, std::span<const float> distinctX,
                         std::vector<BendLayout::Slot>& slots, engine::WorkTeam* team) {
    const std::size_t count = distinctX.size();
    Start(count, slots);
    signed char ordered = -1;
    for (std::size_t k = 0; k < count; ++k) {
        PickInCurve(curve, ordered, std::min(distinctX[k] - minX, curve.Length()), k);
    }
    Finish(slots, team);
}

void SlotSampler::WarmUp(const CubicBezierCurve& curve) {
    // The tables are small, but a bend between two fills pushes them out of the caches; fetched
    // all at once they cost one wait instead of one per sample that the lookups go on to.
    const std::vector<CurveSample>& samples = curve.Samples();
    const char* const begin = reinterpret_cast<const char*>(samples.data());
    const char* const end = reinterpret_cast<const char*>(samples.data() + samples.size());
    for (const char* line = begin; line < end; line += 64) __builtin_prefetch(line);
}

bool SlotSampler::Climbs(const CubicBezierCurve& curve) {
    const std::vector<CurveSample>& samples = curve.Samples();
    if (samples.empty()) return true;
    bool climbs = !std::isnan(samples.front().distanceInCurve);
    for (std::size_t i = 1; i < samples.size() && climbs; ++i) {
        climbs = samples[i].distanceInCurve >= samples[i - 1].distanceInCurve;
    }
    return climbs;
}

void SlotSampler::PickInCurve(const CubicBezierCurve& curve, signed char& ordered, float d, std::size_t k) {
    if (ordered < 0) ordered = Climbs(curve) ? 1 : 0;
    if (!SearchCurve(curve, ordered, d, k, hint_)) PickFromSample(curve.GetSampleAtDistance(d), k);
}

// CubicBezierCurve::GetSampleAtDistance up to the blend: the first table sample at or beyond
// `d` and the one before it, by bisection where the table's distances are ordered and `d` is a
// number, by the walk from the start otherwise (the two stop at the same sample).
bool SlotSampler::SearchCurve(const CubicBezierCurve& curve, signed char ordered, float d, std::size_t k,
                              Hint& hint) {
    const std::vector<CurveSample>& samples = curve.Samples();
    if (d < 0.0f || d > curve.Length() || samples.empty()) return false;
    const std::size_t n = samples.size();
    std::size_t index = 0;
    if (ordered == 0 || std::isnan(d)) {
        while (index < n && !(samples[index].distanceInCurve >= d)) ++index;
    } else if (hint.curve == &curve && d >= hint.distance) {
        // Every sample before the hint's is short of the hint's distance, so of this one too.
        index = hint.index;
        while (index < n && samples[index].distanceInCurve < d) ++index;
    } else {
        index = static_cast<std::size_t>(
            std::lower_bound(samples.begin(), samples.end(), d,
                             [](const CurveSample& s, float v) { return s.distanceInCurve < v; }) -
            samples.begin());
    }
    if (index == n) return false;
    const CurveSample& sample = samples[index];
    const CurveSample& previous = samples[index == 0 ? 0 : index - 1];
    bool same = false;
    if (hint.curve == &curve && hint.index == index) {
        same = hint.same;
    } else {
        same = sample == previous;
    }
    if (ordered == 1 && !std::isnan(d)) hint = Hint{&curve, d, index, same};
    const float t =
        same ? 0.0f : (d - previous.distanceInCurve) / (sample.distanceInCurve - previous.distanceInCurve);
    picks_[k] = Pick{&previous, &sample, t, 0.0f, 0.0f};
    return true;
}

void SlotSampler::PickFromSample(const CurveSample& sample, std::size_t k) {
    direct_.emplace_back(k, SlotOf(sample));
    // The lanes still need something to chew on; their result is overwritten.
    static const CurveSample rest;
    picks_[k] = Pick{&rest, &rest, 0.0f, 0.0f, 0.0f};
}

void SlotSampler::Finish(std::vector<BendLayout::Slot>& slots, engine::WorkTeam* team) {
    const std::size_t count = picks_.size();
    const unsigned parts = team ? team->PartsFor(count, kSlotsPerPart) : 1;
    if (parts > 1) {
        team->Run(parts, [&](unsigned k) {
            FinishRange(slots.data(), PartStart(count, parts, k), PartStart(count, parts, k + 1));
        });
    } else {
        FinishRange(slots.data(), 0, count);
    }
    for (const auto& [k, slot] : direct_) slots[k] = slot;
}

void SlotSampler::FinishRange(BendLayout::Slot* slots, std::size_t from, std::size_t to) {
    // Math::AngleAxis(roll, axis) for the slot's roll about x here, and about z in the lanes:
    // one sine and one cosine of the same half angle. A loop of its own, so that the calls of
    // successive slots overlap.
    static const Vector3 xAxis = UnitAxis(Vector3(1, 0, 0));
    Pick* picks = picks_.data();
    for (std::size_t k = from; k < to; ++k) {
        Pick& p = picks[k];
        const float half = glm::radians(Math::Lerp(p.a->roll, p.b->roll, p.t)) * 0.5f;
        p.cosHalfRoll = std::cos(half);
        p.sinHalfRoll = std::sin(half);
        slots[k].roll = Quaternion(p.cosHalfRoll, xAxis * p.sinHalfRoll);
    }
    const std::size_t count = to - from;
    if (count > 0) {
#if defined(CONTORT_SLOT_LANES)
#if defined(CONTORT_SLOT_AVX2)
        if (UsesAvx2()) {
            SampleAvx2(picks + from, count, slots + from);
        } else {
            SampleSse2(picks + from, count, slots + from);
        }
#else
        SampleSse2(picks + from, count, slots + from);
#endif
#else
        for (std::size_t k = from; k < to; ++k) {
            const Pick& p = picks[k];
            const CurveSample sample = CurveSample::Lerp(*p.a, *p.b, p.t);
            slots[k].orientation = sample.Rotation() * AlongX();
            slots[k].location = sample.location;
            slots[k].scale = sample.scale;
        }
#endif
    }
}
