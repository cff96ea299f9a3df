#pragma once
// W vertices' tangents side by side, on GCC's vector types (their operators act
// lane by lane with the scalar rounding): the one body of arithmetic behind the
// four- and eight-lane loops of TangentSolver (and of two eight-lane blocks at once). Internal linkage throughout:
// the files that build the eight-lane kernels for different instruction sets
// each get their own copy (hence no library function either).

#include "curves/Simd.h"

namespace {

template <int W>
struct Lanes {
    typedef float F __attribute__((vector_size(4 * W)));
    typedef int I __attribute__((vector_size(4 * W)));
    static void Sqrt(F &v);
    F nx, ny, nz, ux, uy, uz, vx, vy, vz;  // in: normal, summed u and v directions
    F tx, ty, tz, tw;                      // out: the tangent; w is the side of v
    I usable;                              // out: lanes whose direction was usable
};

template <>
inline __attribute__((always_inline)) void Lanes<4>::Sqrt(F &v) {
    v = reinterpret_cast<F>(simde_mm_sqrt_ps(reinterpret_cast<simde__m128>(v)));
}

template <>
inline __attribute__((always_inline)) void Lanes<8>::Sqrt(F &v) {
    v = reinterpret_cast<F>(simde_mm256_sqrt_ps(reinterpret_cast<simde__m256>(v)));
}

// Two blocks of eight side by side: every operation is done for the first block and then for
// the second, so that the instructions of the two alternate and one block's long chain of
// square roots and divisions runs while the other's waits. Per lane the same operations.
template <class V>
struct Two {
    V a, b;
};
#define CONTORT_TWO_OP(op)                                                                   \
    template <class V>                                                                       \
    inline __attribute__((always_inline)) auto operator op(const Two<V> &p, const Two<V> &q) \
        -> Two<decltype(p.a op q.a)> {                                                       \
        return {p.a op q.a, p.b op q.b};                                                     \
    }
CONTORT_TWO_OP(+)
CONTORT_TWO_OP(-)
CONTORT_TWO_OP(*)
CONTORT_TWO_OP(/)
CONTORT_TWO_OP(<)
CONTORT_TWO_OP(>)
CONTORT_TWO_OP(<=)
CONTORT_TWO_OP(&)
#undef CONTORT_TWO_OP
template <class V>
inline __attribute__((always_inline)) Two<V> operator+(const Two<V> &p, float s) {
    return {p.a + s, p.b + s};
}
template <class V>
inline __attribute__((always_inline)) Two<V> operator-(const Two<V> &p, float s) {
    return {p.a - s, p.b - s};
}

// `mask ? x : y` lane by lane.
template <class M, class V>
inline __attribute__((always_inline)) V Select(const M &mask, const V &x, const V &y) {
    return mask ? x : y;
}
template <class M, class V>
inline __attribute__((always_inline)) Two<V> Select(const Two<M> &mask, const Two<V> &x, const Two<V> &y) {
    return {mask.a ? x.a : y.a, mask.b ? x.b : y.b};
}

struct TwoBlocks {
    using F = Two<Lanes<8>::F>;
    // What comparing two blocks gives (its lane type differs between compilers).
    using I = Two<decltype(Lanes<8>::F{} < Lanes<8>::F{})>;
    static inline __attribute__((always_inline)) void Sqrt(F &v) {
        Lanes<8>::Sqrt(v.a);
        Lanes<8>::Sqrt(v.b);
    }
    F nx, ny, nz, ux, uy, uz, vx, vy, vz;
    F tx, ty, tz, tw;
    I usable;
};

// The normal at unit length (up where it has none), the direction made
// perpendicular to it and brought to unit length, and the side of the other
// direction: the scalar Orthogonalise's steps.
template <class L>
inline __attribute__((always_inline)) void OrthogonaliseLanes(L &l) {
    using F = typename L::F;
    const F zero = F{};
    const F one = zero + 1.0f;
    const F maxFloat = zero + __FLT_MAX__;
    F nl = l.nx * l.nx + l.ny * l.ny + l.nz * l.nz;
    L::Sqrt(nl);
    const auto unit = (nl > zero + 1e-6f) & (nl <= maxFloat);
    const F nr = one / nl;
    l.nx = Select(unit, l.nx * nr, zero);
    l.ny = Select(unit, l.ny * nr, one);
    l.nz = Select(unit, l.nz * nr, zero);
    const F d = l.nx * l.ux + l.ny * l.uy + l.nz * l.uz;
    l.tx = l.ux - l.nx * d;
    l.ty = l.uy - l.ny * d;
    l.tz = l.uz - l.nz * d;
    F len = l.tx * l.tx + l.ty * l.ty + l.tz * l.tz;
    L::Sqrt(len);
    l.usable = (len > zero + 1e-12f) & (len <= maxFloat);
    const F tr = one / len;
    l.tx = l.tx * tr;
    l.ty = l.ty * tr;
    l.tz = l.tz * tr;
    const F cx = l.ny * l.tz - l.ty * l.nz;
    const F cy = l.nz * l.tx - l.tz * l.nx;
    const F cz = l.nx * l.ty - l.tx * l.ny;
    const F side = cx * l.vx + cy * l.vy + cz * l.vz;
    l.tw = Select(side < zero, zero - 1.0f, one);
}

}  // namespace
