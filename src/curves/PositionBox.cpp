#include "curves/PositionBox.h"

#include "curves/WideKernels.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using engine::Vector3;

PositionBox PositionBox::Of(std::span<const Vector3> positions, std::size_t from, std::size_t to) {
    PositionBox box;
    if (positions.empty()) return box;
    to = std::min(to, positions.size());
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    Vector3 lo = from == 0 ? positions[0] : Vector3(kInfinity);
    Vector3 hi = from == 0 ? positions[0] : Vector3(-kInfinity);
    bool nan = false;
    // Eight at a time, then four, then one: each pass goes on from the running box.
    std::size_t i = wide::BestKernels().box(&positions.data()->x, from, to, &lo.x, &hi.x, nan);
#if defined(__SSE2__)
    // Four positions are twelve floats, x y z x | y z x y | z x y z: one running minimum and
    // maximum per pattern, all starting from the box's start.
    __m128 min0 = _mm_setr_ps(lo.x, lo.y, lo.z, lo.x);
    __m128 min1 = _mm_setr_ps(lo.y, lo.z, lo.x, lo.y);
    __m128 min2 = _mm_setr_ps(lo.z, lo.x, lo.y, lo.z);
    __m128 max0 = _mm_setr_ps(hi.x, hi.y, hi.z, hi.x);
    __m128 max1 = _mm_setr_ps(hi.y, hi.z, hi.x, hi.y);
    __m128 max2 = _mm_setr_ps(hi.z, hi.x, hi.y, hi.z);
    __m128 unordered = _mm_setzero_ps();
    const float* p = &positions.data()->x;
    for (; i + 4 <= to; i += 4) {
        const __m128 l0 = _mm_loadu_ps(p + 3 * i);
        const __m128 l1 = _mm_loadu_ps(p + 3 * i + 4);
        const __m128 l2 = _mm_loadu_ps(p + 3 * i + 8);
        unordered = _mm_or_ps(unordered, _mm_or_ps(_mm_cmpunord_ps(l0, l1), _mm_cmpunord_ps(l2, l2)));
        // minps(a, b) is a < b ? a : b, the scalar rule with the new coordinate first.
        min0 = _mm_min_ps(l0, min0);
        min1 = _mm_min_ps(l1, min1);
        min2 = _mm_min_ps(l2, min2);
        max0 = _mm_max_ps(l0, max0);
        max1 = _mm_max_ps(l1, max1);
        max2 = _mm_max_ps(l2, max2);
    }
    nan = nan || _mm_movemask_ps(unordered) != 0;
    alignas(16) float m[3][4], x[3][4];
    _mm_store_ps(m[0], min0);
    _mm_store_ps(m[1], min1);
    _mm_store_ps(m[2], min2);
    _mm_store_ps(x[0], max0);
    _mm_store_ps(x[1], max1);
    _mm_store_ps(x[2], max2);
    // Where each coordinate sits in the three patterns.
    static constexpr int kAt[3][4][2] = {{{0, 0}, {0, 3}, {1, 2}, {2, 1}},
                                         {{0, 1}, {1, 0}, {1, 3}, {2, 2}},
                                         {{0, 2}, {1, 1}, {2, 0}, {2, 3}}};
    for (int c = 0; c < 3; ++c) {
        for (const auto& at : kAt[c]) {
            const float low = m[at[0]][at[1]];
            const float high = x[at[0]][at[1]];
            if (low < lo[c]) lo[c] = low;
            if (hi[c] < high) hi[c] = high;
        }
    }
#endif
    for (; i < to; ++i) {
        const Vector3& v = positions[i];
        nan = nan || std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z);
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    box.lo = lo;
    box.hi = hi;
    box.nan = nan;
    return box;
}

void PositionBox::Merge(const PositionBox& next) {
    for (int c = 0; c < 3; ++c) {
        if (next.lo[c] < lo[c]) lo[c] = next.lo[c];
        if (hi[c] < next.hi[c]) hi[c] = next.hi[c];
    }
    nan = nan || next.nan;
}

float PositionBox::Largest() const {
    if (nan) return std::numeric_limits<float>::infinity();
    const Vector3 size = glm::max(glm::abs(lo), glm::abs(hi));
    return std::max(size.x, std::max(size.y, size.z));
}
