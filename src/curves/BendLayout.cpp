#include "curves/BendLayout.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

using engine::Vector3;

namespace {

// GetBent for a run of vertices that share one sample, written out component by component:
// the same operations on the same values as its quaternion products, minus the terms that
// multiply the roll's zero y and z or the position's zero x (they only ever add a signed zero).
// The results are therefore the ones GetBent gives, and the loop vectorises.
void BendRun(const BendLayout::Slot& s, int begin, int end, const float* __restrict y, const float* __restrict z,
             const float* __restrict nx, const float* __restrict ny, const float* __restrict nz,
             float* __restrict ox, float* __restrict oy, float* __restrict oz, float* __restrict onx,
             float* __restrict ony, float* __restrict onz) {
    const float rw = s.roll.w, rs = s.roll.x;
    const float qw = s.orientation.w, qx = s.orientation.x, qy = s.orientation.y, qz = s.orientation.z;
    const float sx = s.scale.x, sy = s.scale.y;
    const float lx = s.location.x, ly = s.location.y, lz = s.location.z;
    // A body the compiler sees as straight-line code for four lanes at a time vectorises even
    // under its cheapest cost model; the rest runs one by one.
    auto lane = [&](int j) __attribute__((always_inline)) {
        // Position: (0, y · scale.y, z · scale.x), rolled about right, x dropped, then oriented.
        const float a = y[j] * sy;
        const float b = z[j] * sx;
        const float uy = -(b * rs);
        const float uz = rs * a;
        const float uuy = -(uz * rs);
        const float uuz = rs * uy;
        const float py = a + ((uy * rw) + uuy) * 2.0f;
        const float pz = b + ((uz * rw) + uuz) * 2.0f;
        const float vx = qy * pz - py * qz;
        const float vy = -(pz * qx);
        const float vz = qx * py;
        const float wx = qy * vz - vy * qz;
        const float wy = qz * vx - vz * qx;
        const float wz = qx * vy - vx * qy;
        ox[j] = ((vx * qw) + wx) * 2.0f + lx;
        oy[j] = (py + ((vy * qw) + wy) * 2.0f) + ly;
        oz[j] = (pz + ((vz * qw) + wz) * 2.0f) + lz;

        // Normal: rolled, then oriented; never renormalised.
        const float mx = nx[j];
        const float nuy = -(nz[j] * rs);
        const float nuz = rs * ny[j];
        const float nuuy = -(nuz * rs);
        const float nuuz = rs * nuy;
        const float my = ny[j] + ((nuy * rw) + nuuy) * 2.0f;
        const float mz = nz[j] + ((nuz * rw) + nuuz) * 2.0f;
        const float tx = qy * mz - my * qz;
        const float ty = qz * mx - mz * qx;
        const float tz = qx * my - mx * qy;
        const float ux = qy * tz - ty * qz;
        const float uyy = qz * tx - tz * qx;
        const float uzz = qx * ty - tx * qy;
        onx[j] = mx + ((tx * qw) + ux) * 2.0f;
        ony[j] = my + ((ty * qw) + uyy) * 2.0f;
        onz[j] = mz + ((tz * qw) + uzz) * 2.0f;
    };
    int j = begin;
    for (; j + 4 <= end; j += 4) {
        lane(j);
        lane(j + 1);
        lane(j + 2);
        lane(j + 3);
    }
    for (; j < end; ++j) lane(j);
}

// x, y and z lists written as consecutive (x, y, z) triples, four at a time.
void Interleave(const float* __restrict x, const float* __restrict y, const float* __restrict z, std::size_t n,
                float* __restrict out) {
    std::size_t j = 0;
#if defined(__SSE2__)
    for (; j + 4 <= n; j += 4) {
        const __m128 vx = _mm_loadu_ps(x + j);
        const __m128 vy = _mm_loadu_ps(y + j);
        const __m128 vz = _mm_loadu_ps(z + j);
        const __m128 xy01 = _mm_unpacklo_ps(vx, vy);  // x0 y0 x1 y1
        const __m128 xy23 = _mm_unpackhi_ps(vx, vy);  // x2 y2 x3 y3
        const __m128 z0x1 = _mm_shuffle_ps(vz, vx, _MM_SHUFFLE(1, 1, 0, 0));
        const __m128 y1z1 = _mm_shuffle_ps(vy, vz, _MM_SHUFFLE(1, 1, 1, 1));
        const __m128 z2x3 = _mm_shuffle_ps(vz, xy23, _MM_SHUFFLE(2, 2, 2, 2));
        const __m128 y3z3 = _mm_shuffle_ps(xy23, vz, _MM_SHUFFLE(3, 3, 3, 3));
        _mm_storeu_ps(out + 3 * j, _mm_shuffle_ps(xy01, z0x1, _MM_SHUFFLE(2, 0, 1, 0)));      // x0 y0 z0 x1
        _mm_storeu_ps(out + 3 * j + 4, _mm_shuffle_ps(y1z1, xy23, _MM_SHUFFLE(1, 0, 2, 0)));  // y1 z1 x2 y2
        _mm_storeu_ps(out + 3 * j + 8, _mm_shuffle_ps(z2x3, y3z3, _MM_SHUFFLE(2, 0, 2, 0)));  // z2 x3 y3 z3
    }
#endif
    for (; j < n; ++j) {
        out[3 * j] = x[j];
        out[3 * j + 1] = y[j];
        out[3 * j + 2] = z[j];
    }
}

#if defined(__x86_64__)

// Eight lanes for processors that have them; the functions below are compiled for AVX2 only and
// run only where the processor reports it.
#define BEND_WIDE __attribute__((target("avx2")))

bool wideAllowed = true;

bool UseWide() {
    static const bool present = __builtin_cpu_supports("avx2");
    return present && wideAllowed;
}

// One slot's values in all eight lanes.
struct WideSlot {
    __m256 rw, rs, qw, qx, qy, qz, sx, sy, lx, ly, lz;
};

BEND_WIDE inline WideSlot Broadcast(const BendLayout::Slot& s) {
    return {_mm256_set1_ps(s.roll.w),        _mm256_set1_ps(s.roll.x),        _mm256_set1_ps(s.orientation.w),
            _mm256_set1_ps(s.orientation.x), _mm256_set1_ps(s.orientation.y), _mm256_set1_ps(s.orientation.z),
            _mm256_set1_ps(s.scale.x),       _mm256_set1_ps(s.scale.y),       _mm256_set1_ps(s.location.x),
            _mm256_set1_ps(s.location.y),    _mm256_set1_ps(s.location.z)};
}

BEND_WIDE inline __m256 Mul(__m256 p, __m256 q) { return _mm256_mul_ps(p, q); }
BEND_WIDE inline __m256 Add(__m256 p, __m256 q) { return _mm256_add_ps(p, q); }
BEND_WIDE inline __m256 Sub(__m256 p, __m256 q) { return _mm256_sub_ps(p, q); }
// Flipping the sign bit is exactly what the scalar negation does.
BEND_WIDE inline __m256 Neg(__m256 p) { return _mm256_xor_ps(p, _mm256_set1_ps(-0.0f)); }

struct WideBent {
    __m256 x, y, z, nx, ny, nz;
};

// BendRun's lane for the eight vertices from `j`: each line is one line of the lane with the
// same operands in the same order. The position's and the normal's lines alternate, which
// hands the processor two independent chains at once; it changes no result.
BEND_WIDE inline __attribute__((always_inline)) WideBent WideBend(const WideSlot& s, const float* y, const float* z,
                                                                   const float* nx, const float* ny, const float* nz,
                                                                   int j) {
    const __m256 two = _mm256_set1_ps(2.0f);
    const __m256 a = Mul(_mm256_loadu_ps(y + j), s.sy);
    const __m256 b = Mul(_mm256_loadu_ps(z + j), s.sx);
    const __m256 mx = _mm256_loadu_ps(nx + j);
    const __m256 inY = _mm256_loadu_ps(ny + j);
    const __m256 inZ = _mm256_loadu_ps(nz + j);
    const __m256 uy = Neg(Mul(b, s.rs));
    const __m256 nuy = Neg(Mul(inZ, s.rs));
    const __m256 uz = Mul(s.rs, a);
    const __m256 nuz = Mul(s.rs, inY);
    const __m256 uuy = Neg(Mul(uz, s.rs));
    const __m256 nuuy = Neg(Mul(nuz, s.rs));
    const __m256 uuz = Mul(s.rs, uy);
    const __m256 nuuz = Mul(s.rs, nuy);
    const __m256 py = Add(a, Mul(Add(Mul(uy, s.rw), uuy), two));
    const __m256 my = Add(inY, Mul(Add(Mul(nuy, s.rw), nuuy), two));
    const __m256 pz = Add(b, Mul(Add(Mul(uz, s.rw), uuz), two));
    const __m256 mz = Add(inZ, Mul(Add(Mul(nuz, s.rw), nuuz), two));
    const __m256 vx = Sub(Mul(s.qy, pz), Mul(py, s.qz));
    const __m256 tx = Sub(Mul(s.qy, mz), Mul(my, s.qz));
    const __m256 vy = Neg(Mul(pz, s.qx));
    const __m256 ty = Sub(Mul(s.qz, mx), Mul(mz, s.qx));
    const __m256 vz = Mul(s.qx, py);
    const __m256 tz = Sub(Mul(s.qx, my), Mul(mx, s.qy));
    const __m256 wx = Sub(Mul(s.qy, vz), Mul(vy, s.qz));
    const __m256 ux = Sub(Mul(s.qy, tz), Mul(ty, s.qz));
    const __m256 wy = Sub(Mul(s.qz, vx), Mul(vz, s.qx));
    const __m256 uyy = Sub(Mul(s.qz, tx), Mul(tz, s.qx));
    const __m256 wz = Sub(Mul(s.qx, vy), Mul(vx, s.qy));
    const __m256 uzz = Sub(Mul(s.qx, ty), Mul(tx, s.qy));
    WideBent r;
    r.x = Add(Mul(Add(Mul(vx, s.qw), wx), two), s.lx);
    r.nx = Add(mx, Mul(Add(Mul(tx, s.qw), ux), two));
    r.y = Add(Add(py, Mul(Add(Mul(vy, s.qw), wy), two)), s.ly);
    r.ny = Add(my, Mul(Add(Mul(ty, s.qw), uyy), two));
    r.z = Add(Add(pz, Mul(Add(Mul(vz, s.qw), wz), two)), s.lz);
    r.nz = Add(mz, Mul(Add(Mul(tz, s.qw), uzz), two));
    return r;
}

// Eight (x, y, z) triples from three lists of eight: each 128-bit half is put together as
// Interleave does four, then the halves are put in order.
BEND_WIDE inline void WideInterleave(__m256 vx, __m256 vy, __m256 vz, float* out) {
    const __m256 xy01 = _mm256_unpacklo_ps(vx, vy);
    const __m256 xy23 = _mm256_unpackhi_ps(vx, vy);
    const __m256 z0x1 = _mm256_shuffle_ps(vz, vx, _MM_SHUFFLE(1, 1, 0, 0));
    const __m256 y1z1 = _mm256_shuffle_ps(vy, vz, _MM_SHUFFLE(1, 1, 1, 1));
    const __m256 z2x3 = _mm256_shuffle_ps(vz, xy23, _MM_SHUFFLE(2, 2, 2, 2));
    const __m256 y3z3 = _mm256_shuffle_ps(xy23, vz, _MM_SHUFFLE(3, 3, 3, 3));
    const __m256 r0 = _mm256_shuffle_ps(xy01, z0x1, _MM_SHUFFLE(2, 0, 1, 0));  // x0 y0 z0 x1 | x4 y4 z4 x5
    const __m256 r1 = _mm256_shuffle_ps(y1z1, xy23, _MM_SHUFFLE(1, 0, 2, 0));  // y1 z1 x2 y2 | y5 z5 x6 y6
    const __m256 r2 = _mm256_shuffle_ps(z2x3, y3z3, _MM_SHUFFLE(2, 0, 2, 0));  // z2 x3 y3 z3 | z6 x7 y7 z7
    _mm256_storeu_ps(out, _mm256_permute2f128_ps(r0, r1, 0x20));
    _mm256_storeu_ps(out + 8, _mm256_permute2f128_ps(r2, r0, 0x30));
    _mm256_storeu_ps(out + 16, _mm256_permute2f128_ps(r1, r2, 0x31));
}

// BendRun eight lanes at a time, into the same lists. A run's last block overlaps the one
// before it instead of leaving a tail: its first vertices are bent again to the same bits.
BEND_WIDE void WideBendRun(const BendLayout::Slot& slot, int begin, int end, const float* y, const float* z,
                           const float* nx, const float* ny, const float* nz, float* ox, float* oy, float* oz,
                           float* onx, float* ony, float* onz) {
    if (end - begin < 8) {
        BendRun(slot, begin, end, y, z, nx, ny, nz, ox, oy, oz, onx, ony, onz);
        return;
    }
    const WideSlot s = Broadcast(slot);
    for (int j = begin;; j += 8) {
        j = std::min(j, end - 8);
        const WideBent r = WideBend(s, y, z, nx, ny, nz, j);
        _mm256_storeu_ps(ox + j, r.x);
        _mm256_storeu_ps(oy + j, r.y);
        _mm256_storeu_ps(oz + j, r.z);
        _mm256_storeu_ps(onx + j, r.nx);
        _mm256_storeu_ps(ony + j, r.ny);
        _mm256_storeu_ps(onz + j, r.nz);
        if (j + 8 == end) break;
    }
}

// A run of vertices that lie in the source's order, bent straight into the position and normal
// lists as (x, y, z) triples: no second pass over the bent lists.
BEND_WIDE void WideBendRunInPlace(const BendLayout::Slot& slot, int begin, int end, const float* y, const float* z,
                                  const float* nx, const float* ny, const float* nz, float* positions,
                                  float* normals) {
    const WideSlot s = Broadcast(slot);
    if (end - begin >= 8) {
        for (int j = begin;; j += 8) {
            j = std::min(j, end - 8);
            const WideBent r = WideBend(s, y, z, nx, ny, nz, j);
            WideInterleave(r.x, r.y, r.z, positions + 3 * j);
            WideInterleave(r.nx, r.ny, r.nz, normals + 3 * j);
            if (j + 8 == end) break;
        }
        return;
    }
    // Too short for a block: bent in a zero-padded copy, of which the run's part is kept.
    const auto n = static_cast<std::size_t>(end - begin);
    alignas(32) float in[5][8] = {};
    for (std::size_t i = 0; i < n; ++i) {
        in[0][i] = y[begin + i];
        in[1][i] = z[begin + i];
        in[2][i] = nx[begin + i];
        in[3][i] = ny[begin + i];
        in[4][i] = nz[begin + i];
    }
    const WideBent r = WideBend(s, in[0], in[1], in[2], in[3], in[4], 0);
    alignas(32) float out[2][24];
    WideInterleave(r.x, r.y, r.z, out[0]);
    WideInterleave(r.nx, r.ny, r.nz, out[1]);
    std::memcpy(positions + 3 * begin, out[0], n * 3 * sizeof(float));
    std::memcpy(normals + 3 * begin, out[1], n * 3 * sizeof(float));
}

#endif

}  // namespace

void BendLayout::AllowWideVectors(bool allowed) {
#if defined(__x86_64__)
    wideAllowed = allowed;
#else
    (void)allowed;
#endif
}

bool BendLayout::Matches(const std::vector<MeshVertex>& vertices) const {
    return built_ && data_ == vertices.data() && count_ == vertices.size();
}

void BendLayout::Build(const std::vector<MeshVertex>& vertices) {
    const std::size_t count = vertices.size();
    std::vector<std::pair<float, int>> byX(count);
    for (std::size_t i = 0; i < count; ++i) {
        const float x = vertices[i].position.x;
        if (std::isnan(x)) {
            throw std::invalid_argument("Source vertex " + std::to_string(i) + " has no x coordinate (NaN)");
        }
        byX[i] = {x, static_cast<int>(i)};
    }
    std::sort(byX.begin(), byX.end());

    distinctX_.clear();
    slotBegin_.clear();
    std::vector<int> slotOf(count);
    order_.resize(count);
    for (std::size_t j = 0; j < count; ++j) {
        const auto [x, index] = byX[j];
        if (distinctX_.empty() || distinctX_.back() != x) {
            distinctX_.push_back(x);
            slotBegin_.push_back(static_cast<int>(j));
        }
        order_[j] = index;
        slotOf[static_cast<std::size_t>(index)] = static_cast<int>(distinctX_.size()) - 1;
    }
    slotBegin_.push_back(static_cast<int>(count));

    runBegin_.clear();
    runSlot_.clear();
    for (std::size_t i = 0; i < count; ++i) {
        if (i == 0 || slotOf[i] != slotOf[i - 1]) {
            runBegin_.push_back(static_cast<int>(i));
            runSlot_.push_back(slotOf[i]);
        }
    }
    runBegin_.push_back(static_cast<int>(count));
    // Runs eight vertices long on average keep the vector loop busy; shorter ones do not pay for
    // skipping the gather and scatter.
    inRuns_ = runSlot_.size() * 8 <= count;
    if (inRuns_) {
        for (std::size_t i = 0; i < count; ++i) order_[i] = static_cast<int>(i);
    }

    y_.resize(count);
    z_.resize(count);
    nx_.resize(count);
    ny_.resize(count);
    nz_.resize(count);
    for (std::size_t j = 0; j < count; ++j) {
        const MeshVertex& v = vertices[static_cast<std::size_t>(order_[j])];
        y_[j] = v.position.y;
        z_[j] = v.position.z;
        nx_[j] = v.normal.x;
        ny_[j] = v.normal.y;
        nz_[j] = v.normal.z;
    }

    data_ = vertices.data();
    count_ = count;
    built_ = true;
}

void BendLayout::Bend(std::span<const Slot> slots, std::vector<Vector3>& positions, std::vector<Vector3>& normals,
                      engine::WorkTeam* team, std::size_t verticesPerPart, PositionBox* box) {
    positions.resize(count_);
    normals.resize(count_);
#if defined(__x86_64__)
    const bool wide = UseWide();
#else
    const bool wide = false;
#endif
    // The bent lists are only needed by the paths that do not write runs straight out.
    if (!(inRuns_ && wide) && outX_.size() != count_) {
        for (auto* out : {&outX_, &outY_, &outZ_, &outNX_, &outNY_, &outNZ_}) out->resize(count_);
    }

    // Parts of about equal vertex counts, cut between runs (or slots) so that none shares one.
    const std::vector<int>& begins = inRuns_ ? runBegin_ : slotBegin_;
    const std::size_t units = begins.empty() ? 0 : begins.size() - 1;
    if (units == 0) {
        if (box) *box = PositionBox{};
        return;
    }
    const std::size_t parts = team ? team->PartsFor(count_, verticesPerPart) : 1;
    cuts_.assign(1, 0);
    for (std::size_t k = 1; k < parts; ++k) {
        const auto at = static_cast<int>(count_ * k / parts);
        const auto cut = static_cast<std::size_t>(std::lower_bound(begins.begin(), begins.end() - 1, at) - begins.begin());
        cuts_.push_back(std::max(cut, cuts_.back()));
    }
    cuts_.push_back(units);
    boxes_.resize(parts);
    PositionBox* partBox = box ? boxes_.data() : nullptr;
    if (parts > 1) {
        team->Run(static_cast<unsigned>(parts), [&](unsigned k) {
            BendPart(slots, cuts_[k], cuts_[k + 1], wide, positions, normals, partBox ? partBox + k : nullptr);
        });
    } else {
        BendPart(slots, 0, units, wide, positions, normals, partBox);
    }
    if (!box) return;
    if (!inRuns_) {
        // Scattered writes: one pass over the finished list.
        *box = PositionBox::Of(positions, 0, positions.size());
        return;
    }
    *box = boxes_[0];
    for (std::size_t k = 1; k < parts; ++k) box->Merge(boxes_[k]);
}

void BendLayout::BendPart(std::span<const Slot> slots, std::size_t first, std::size_t last, bool wide,
                          std::vector<Vector3>& positions, std::vector<Vector3>& normals, PositionBox* box) {
    auto boxed = [&] {
        if (box) *box = PositionBox::Of(positions, static_cast<std::size_t>(runBegin_[first]),
                                        static_cast<std::size_t>(runBegin_[last]));
    };
    const float* __restrict y = y_.data();
    const float* __restrict z = z_.data();
    const float* __restrict nx = nx_.data();
    const float* __restrict ny = ny_.data();
    const float* __restrict nz = nz_.data();
#if defined(__x86_64__)
    if (inRuns_ && wide) {
        for (std::size_t r = first; r < last; ++r) {
            const auto k = static_cast<std::size_t>(runSlot_[r]);
            if (k >= slots.size()) continue;
            WideBendRunInPlace(slots[k], runBegin_[r], runBegin_[r + 1], y, z, nx, ny, nz, &positions.data()->x,
                               &normals.data()->x);
        }
        boxed();
        return;
    }
#else
    (void)wide;
#endif

    float* __restrict ox = outX_.data();
    float* __restrict oy = outY_.data();
    float* __restrict oz = outZ_.data();
    float* __restrict onx = outNX_.data();
    float* __restrict ony = outNY_.data();
    float* __restrict onz = outNZ_.data();
    if (inRuns_) {
        for (std::size_t r = first; r < last; ++r) {
            const auto k = static_cast<std::size_t>(runSlot_[r]);
            if (k >= slots.size()) continue;
            BendRun(slots[k], runBegin_[r], runBegin_[r + 1], y, z, nx, ny, nz, ox, oy, oz, onx, ony, onz);
        }
        const auto from = static_cast<std::size_t>(runBegin_[first]);
        const auto n = static_cast<std::size_t>(runBegin_[last]) - from;
        Interleave(ox + from, oy + from, oz + from, n, &positions.data()[from].x);
        Interleave(onx + from, ony + from, onz + from, n, &normals.data()[from].x);
        boxed();
        return;
    }

    for (std::size_t k = first; k < last && k < slots.size(); ++k) {
#if defined(__x86_64__)
        if (wide) {
            WideBendRun(slots[k], slotBegin_[k], slotBegin_[k + 1], y, z, nx, ny, nz, ox, oy, oz, onx, ony, onz);
            continue;
        }
#endif
        BendRun(slots[k], slotBegin_[k], slotBegin_[k + 1], y, z, nx, ny, nz, ox, oy, oz, onx, ony, onz);
    }
    Vector3* __restrict outPosition = positions.data();
    Vector3* __restrict outNormal = normals.data();
    const int* __restrict order = order_.data();
    for (auto j = static_cast<std::size_t>(slotBegin_[first]); j < static_cast<std::size_t>(slotBegin_[last]); ++j) {
        const auto i = static_cast<std::size_t>(order[j]);
        outPosition[i] = Vector3(ox[j], oy[j], oz[j]);
        outNormal[i] = Vector3(onx[j], ony[j], onz[j]);
    }
}
