#pragma once
// W vertices' tangents side by side, on GCC's vector types (their operators act
// lane by lane with the scalar rounding): the one body of arithmetic behind the
// four- and the eight-lane loops of TangentSolver. Internal linkage throughout:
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

// The normal at unit length (up where it has none), the direction made
// perpendicular to it and brought to unit length, and the side of the other
// direction: the scalar Orthogonalise's steps.
template <int W>
inline __attribute__((always_inline)) void OrthogonaliseLanes(Lanes<W> &l) {
    using F = typename Lanes<W>::F;
    const F zero = F{};
    const F one = zero + 1.0f;
    const F maxFloat = zero + __FLT_MAX__;
    F nl = l.nx * l.nx + l.ny * l.ny + l.nz * l.nz;
    Lanes<W>::Sqrt(nl);
    const auto unit = (nl > zero + 1e-6f) & (nl <= maxFloat);
    const F nr = one / nl;
    l.nx = unit ? l.nx * nr : zero;
    l.ny = unit ? l.ny * nr : one;
    l.nz = unit ? l.nz * nr : zero;
    const F d = l.nx * l.ux + l.ny * l.uy + l.nz * l.uz;
    l.tx = l.ux - l.nx * d;
    l.ty = l.uy - l.ny * d;
    l.tz = l.uz - l.nz * d;
    F len = l.tx * l.tx + l.ty * l.ty + l.tz * l.tz;
    Lanes<W>::Sqrt(len);
    l.usable = (len > zero + 1e-12f) & (len <= maxFloat);
    const F tr = one / len;
    l.tx = l.tx * tr;
    l.ty = l.ty * tr;
    l.tz = l.tz * tr;
    const F cx = l.ny * l.tz - l.ty * l.nz;
    const F cy = l.nz * l.tx - l.tz * l.nx;
    const F cz = l.nx * l.ty - l.tx * l.ny;
    const F side = cx * l.vx + cy * l.vy + cz * l.vz;
    l.tw = side < zero ? zero - 1.0f : one;
}

}  // namespace
