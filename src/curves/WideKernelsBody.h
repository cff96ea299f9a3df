// The eight-lane kernels, once for every instruction set: a file that builds
// them defines CONTORT_WIDE_SET (the namespace its build goes in) and includes
// this; nothing else does. Only SIMDe's operations and plain float arithmetic
// appear here, and everything has internal linkage, so that the builds for
// different instruction sets never share a function.

#include "curves/Simd.h"
#include "curves/TangentLanes.h"
#include "curves/WideKernels.h"

#include <cstring>

namespace wide::CONTORT_WIDE_SET {
namespace {

using engine::Vector3;
using engine::Vector4;

// ---- The bend ----

// One slot's values in all eight lanes.
struct WideSlot {
    simde__m256 rw, rs, qw, qx, qy, qz, sx, sy, lx, ly, lz;
};

inline WideSlot Broadcast(const BendLayout::Slot &s) {
    return {simde_mm256_set1_ps(s.roll.w),        simde_mm256_set1_ps(s.roll.x),
            simde_mm256_set1_ps(s.orientation.w), simde_mm256_set1_ps(s.orientation.x),
            simde_mm256_set1_ps(s.orientation.y), simde_mm256_set1_ps(s.orientation.z),
            simde_mm256_set1_ps(s.scale.x),       simde_mm256_set1_ps(s.scale.y),
            simde_mm256_set1_ps(s.location.x),    simde_mm256_set1_ps(s.location.y),
            simde_mm256_set1_ps(s.location.z)};
}

inline simde__m256 Mul(simde__m256 p, simde__m256 q) { return simde_mm256_mul_ps(p, q); }
inline simde__m256 Add(simde__m256 p, simde__m256 q) { return simde_mm256_add_ps(p, q); }
inline simde__m256 Sub(simde__m256 p, simde__m256 q) { return simde_mm256_sub_ps(p, q); }
// Flipping the sign bit is exactly what the scalar negation does.
inline simde__m256 Neg(simde__m256 p) { return simde_mm256_xor_ps(p, simde_mm256_set1_ps(-0.0f)); }

struct WideBent {
    simde__m256 x, y, z, nx, ny, nz;
};

// BendLayout's scalar lane for the eight vertices from `j`: each line is one
// line of the lane with the same operands in the same order. The position's and
// the normal's lines alternate, which hands the processor two independent
// chains at once; it changes no result.
inline __attribute__((always_inline)) WideBent WideBend(const WideSlot &s, const float *y, const float *z,
                                                        const float *nx, const float *ny, const float *nz, int j) {
    const simde__m256 two = simde_mm256_set1_ps(2.0f);
    const simde__m256 a = Mul(simde_mm256_loadu_ps(y + j), s.sy);
    const simde__m256 b = Mul(simde_mm256_loadu_ps(z + j), s.sx);
    const simde__m256 mx = simde_mm256_loadu_ps(nx + j);
    const simde__m256 inY = simde_mm256_loadu_ps(ny + j);
    const simde__m256 inZ = simde_mm256_loadu_ps(nz + j);
    const simde__m256 uy = Neg(Mul(b, s.rs));
    const simde__m256 nuy = Neg(Mul(inZ, s.rs));
    const simde__m256 uz = Mul(s.rs, a);
    const simde__m256 nuz = Mul(s.rs, inY);
    const simde__m256 uuy = Neg(Mul(uz, s.rs));
    const simde__m256 nuuy = Neg(Mul(nuz, s.rs));
    const simde__m256 uuz = Mul(s.rs, uy);
    const simde__m256 nuuz = Mul(s.rs, nuy);
    const simde__m256 py = Add(a, Mul(Add(Mul(uy, s.rw), uuy), two));
    const simde__m256 my = Add(inY, Mul(Add(Mul(nuy, s.rw), nuuy), two));
    const simde__m256 pz = Add(b, Mul(Add(Mul(uz, s.rw), uuz), two));
    const simde__m256 mz = Add(inZ, Mul(Add(Mul(nuz, s.rw), nuuz), two));
    const simde__m256 vx = Sub(Mul(s.qy, pz), Mul(py, s.qz));
    const simde__m256 tx = Sub(Mul(s.qy, mz), Mul(my, s.qz));
    const simde__m256 vy = Neg(Mul(pz, s.qx));
    const simde__m256 ty = Sub(Mul(s.qz, mx), Mul(mz, s.qx));
    const simde__m256 vz = Mul(s.qx, py);
    const simde__m256 tz = Sub(Mul(s.qx, my), Mul(mx, s.qy));
    const simde__m256 wx = Sub(Mul(s.qy, vz), Mul(vy, s.qz));
    const simde__m256 ux = Sub(Mul(s.qy, tz), Mul(ty, s.qz));
    const simde__m256 wy = Sub(Mul(s.qz, vx), Mul(vz, s.qx));
    const simde__m256 uyy = Sub(Mul(s.qz, tx), Mul(tz, s.qx));
    const simde__m256 wz = Sub(Mul(s.qx, vy), Mul(vx, s.qy));
    const simde__m256 uzz = Sub(Mul(s.qx, ty), Mul(tx, s.qy));
    WideBent r;
    r.x = Add(Mul(Add(Mul(vx, s.qw), wx), two), s.lx);
    r.nx = Add(mx, Mul(Add(Mul(tx, s.qw), ux), two));
    r.y = Add(Add(py, Mul(Add(Mul(vy, s.qw), wy), two)), s.ly);
    r.ny = Add(my, Mul(Add(Mul(ty, s.qw), uyy), two));
    r.z = Add(Add(pz, Mul(Add(Mul(vz, s.qw), wz), two)), s.lz);
    r.nz = Add(mz, Mul(Add(Mul(tz, s.qw), uzz), two));
    return r;
}

// Eight (x, y, z) triples from three lists of eight. With AVX2's permutes each
// list is put in the order its floats take in the output, x0 x3 x6 x1 x4 x7 x2
// x5 and the same turned by one and two places for y and z, and blends pick
// each output register's floats from the three; elsewhere each 128-bit half is
// put together from four of each, then the halves are put in order.
inline void WideInterleave(simde__m256 vx, simde__m256 vy, simde__m256 vz, float *out) {
#if defined(SIMDE_X86_AVX2_NATIVE)
    const __m256 tx = _mm256_permutevar8x32_ps(vx, _mm256_setr_epi32(0, 3, 6, 1, 4, 7, 2, 5));
    const __m256 ty = _mm256_permutevar8x32_ps(vy, _mm256_setr_epi32(5, 0, 3, 6, 1, 4, 7, 2));
    const __m256 tz = _mm256_permutevar8x32_ps(vz, _mm256_setr_epi32(2, 5, 0, 3, 6, 1, 4, 7));
    // Blend masks: bit j set takes lane j from the second operand.
    _mm256_storeu_ps(out, _mm256_blend_ps(_mm256_blend_ps(tx, ty, 0x92), tz, 0x24));       // x y z x y z x y
    _mm256_storeu_ps(out + 8, _mm256_blend_ps(_mm256_blend_ps(tx, ty, 0x24), tz, 0x49));   // z x y z x y z x
    _mm256_storeu_ps(out + 16, _mm256_blend_ps(_mm256_blend_ps(tx, ty, 0x49), tz, 0x92));  // y z x y z x y z
#else
    const simde__m256 xy01 = simde_mm256_unpacklo_ps(vx, vy);
    const simde__m256 xy23 = simde_mm256_unpackhi_ps(vx, vy);
    const simde__m256 z0x1 = simde_mm256_shuffle_ps(vz, vx, SIMDE_MM_SHUFFLE(1, 1, 0, 0));
    const simde__m256 y1z1 = simde_mm256_shuffle_ps(vy, vz, SIMDE_MM_SHUFFLE(1, 1, 1, 1));
    const simde__m256 z2x3 = simde_mm256_shuffle_ps(vz, xy23, SIMDE_MM_SHUFFLE(2, 2, 2, 2));
    const simde__m256 y3z3 = simde_mm256_shuffle_ps(xy23, vz, SIMDE_MM_SHUFFLE(3, 3, 3, 3));
    const simde__m256 r0 =
        simde_mm256_shuffle_ps(xy01, z0x1, SIMDE_MM_SHUFFLE(2, 0, 1, 0));  // x0 y0 z0 x1 | x4 y4 z4 x5
    const simde__m256 r1 =
        simde_mm256_shuffle_ps(y1z1, xy23, SIMDE_MM_SHUFFLE(1, 0, 2, 0));  // y1 z1 x2 y2 | y5 z5 x6 y6
    const simde__m256 r2 =
        simde_mm256_shuffle_ps(z2x3, y3z3, SIMDE_MM_SHUFFLE(2, 0, 2, 0));  // z2 x3 y3 z3 | z6 x7 y7 z7
    simde_mm256_storeu_ps(out, simde_mm256_permute2f128_ps(r0, r1, 0x20));
    simde_mm256_storeu_ps(out + 8, simde_mm256_permute2f128_ps(r2, r0, 0x30));
    simde_mm256_storeu_ps(out + 16, simde_mm256_permute2f128_ps(r1, r2, 0x31));
#endif
}

// A run's last block overlaps the one before it instead of leaving a tail: its
// first vertices are bent again to the same bits.
void BendRun(const BendLayout::Slot &slot, int begin, int end, const float *y, const float *z, const float *nx,
             const float *ny, const float *nz, float *ox, float *oy, float *oz, float *onx, float *ony, float *onz) {
    const WideSlot s = Broadcast(slot);
    for (int j = begin;; j += 8) {
        j = j < end - 8 ? j : end - 8;
        const WideBent r = WideBend(s, y, z, nx, ny, nz, j);
        simde_mm256_storeu_ps(ox + j, r.x);
        simde_mm256_storeu_ps(oy + j, r.y);
        simde_mm256_storeu_ps(oz + j, r.z);
        simde_mm256_storeu_ps(onx + j, r.nx);
        simde_mm256_storeu_ps(ony + j, r.ny);
        simde_mm256_storeu_ps(onz + j, r.nz);
        if (j + 8 == end) break;
    }
}

// Straight into the position and normal lists: no second pass over bent lists.
void BendRunInPlace(const BendLayout::Slot &slot, int begin, int end, const float *y, const float *z, const float *nx,
                    const float *ny, const float *nz, float *positions, float *normals) {
    const WideSlot s = Broadcast(slot);
    if (end - begin >= 8) {
        for (int j = begin;; j += 8) {
            j = j < end - 8 ? j : end - 8;
            const WideBent r = WideBend(s, y, z, nx, ny, nz, j);
            WideInterleave(r.x, r.y, r.z, positions + 3 * j);
            WideInterleave(r.nx, r.ny, r.nz, normals + 3 * j);
            if (j + 8 == end) break;
        }
        return;
    }
    // Too short for a block: bent in a zero-padded copy, of which the run's part
    // is kept.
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

// ---- The tangents ----

// A position in both halves; its fourth float is the next vertex's x, which
// only ever reaches the sums' unused fourth lanes.
inline simde__m256 WideLoad(const float *v) {
    return simde_mm256_broadcast_ps(reinterpret_cast<const simde__m128 *>(v));
}

// The same without reading past the vertex: for the last one.
inline simde__m256 WideLoadLast(const float *v) {
    const simde__m128 xyz = simde_mm_set_ps(0.0f, v[2], v[1], v[0]);
    return simde_mm256_set_m128(xyz, xyz);
}

// One face's u direction in the low half and v direction in the high half: the
// four-lane path's two products, side by side.
// The face's w as (w[0] x 4, w[1] x 4) and (w[2] x 4, w[3] x 4). With eight-lane
// registers: one read of all four into both halves, then a permute within each
// half, which spares the loads that this loop is bound by. Elsewhere each half is
// a register of its own, and a constant shuffle fills it.
inline void Spread(const float *w, simde__m256 &first, simde__m256 &second) {
#if defined(SIMDE_X86_AVX_NATIVE)
    const simde__m256 all = simde_mm256_broadcast_ps(reinterpret_cast<const simde__m128 *>(w));
    first = simde_mm256_permutevar_ps(all, simde_mm256_set_epi32(1, 1, 1, 1, 0, 0, 0, 0));
    second = simde_mm256_permutevar_ps(all, simde_mm256_set_epi32(3, 3, 3, 3, 2, 2, 2, 2));
#else
    const simde__m128 all = simde_mm_load_ps(w);
    first = simde_mm256_set_m128(simde_mm_shuffle_ps(all, all, 0x55), simde_mm_shuffle_ps(all, all, 0x00));
    second = simde_mm256_set_m128(simde_mm_shuffle_ps(all, all, 0xFF), simde_mm_shuffle_ps(all, all, 0xAA));
#endif
}

inline simde__m256 WideFace(const float *w, float r, simde__m256 pa, simde__m256 pb, simde__m256 pc) {
    const simde__m256 e1 = simde_mm256_sub_ps(pb, pa);
    const simde__m256 e2 = simde_mm256_sub_ps(pc, pa);
    simde__m256 first, second;
    Spread(w, first, second);
    return simde_mm256_mul_ps(simde_mm256_sub_ps(simde_mm256_mul_ps(e1, first), simde_mm256_mul_ps(e2, second)),
                              simde_mm256_set1_ps(r));
}

// A vertex's sums are eight floats, u then v. The sum a vertex's first face
// goes to starts from zero rather than from what the memory holds, as a cleared
// sum would.
inline simde__m256 Start(const float *sum, bool first) {
    return first ? simde_mm256_setzero_ps() : simde_mm256_load_ps(sum);
}

inline void WideAdd(float *sum, bool first, simde__m256 x) {
    simde_mm256_store_ps(sum, simde_mm256_add_ps(Start(sum, first), x));
}

void Accumulate(const Step *steps, std::size_t stepCount, const int *faceless, std::size_t facelessCount,
                const Vector3 *positions, Directions *sums) {
    const char *position = reinterpret_cast<const char *>(positions);
    char *sum = reinterpret_cast<char *>(sums);
    auto at = [position](std::uint32_t offset) { return reinterpret_cast<const float *>(position + offset); };
    for (std::size_t i = 0; i < facelessCount; ++i) {
        simde_mm256_store_ps(sums[static_cast<std::size_t>(faceless[i])].u, simde_mm256_setzero_ps());
    }
    // The last two sums a pair stored, for a chained pair after it; a chained first step reads
    // them from memory.
    simde__m256 carry2 = simde_mm256_setzero_ps(), carry3 = simde_mm256_setzero_ps();
    if (stepCount > 0 && (steps[0].kind & kChained)) {
        carry2 = simde_mm256_load_ps(reinterpret_cast<const float *>(sum + steps[0].targets[0]));
        carry3 = simde_mm256_load_ps(reinterpret_cast<const float *>(sum + steps[0].targets[1]));
    }
    for (std::size_t s = 0; s < stepCount; ++s) {
        const Step &step = steps[s];
        const StepFace &f = step.first;
        const StepFace &g = step.second;
        auto to = [&](int k) { return reinterpret_cast<float *>(sum + step.targets[k]); };
        auto first = [&](int k) { return (step.kind & (kFirst << k)) != 0; };
        if ((step.kind & kLone) == 0) {
            simde__m256 one, two;
            if (step.kind & kCareful) {
                one = WideFace(f.w, f.r, WideLoadLast(at(f.a)), WideLoadLast(at(f.b)), WideLoadLast(at(f.c)));
                two = WideFace(g.w, g.r, WideLoadLast(at(g.a)), WideLoadLast(at(g.b)), WideLoadLast(at(g.c)));
            } else if (step.kind & kFollowing) {
                const simde__m256 pb = WideLoad(at(f.b)), pc = WideLoad(at(f.c));
                one = WideFace(f.w, f.r, WideLoad(at(f.a)), pb, pc);
                two = WideFace(g.w, g.r, pc, pb, WideLoad(at(g.c)));
            } else {
                one = WideFace(f.w, f.r, WideLoad(at(f.a)), WideLoad(at(f.b)), WideLoad(at(f.c)));
                two = WideFace(g.w, g.r, WideLoad(at(g.a)), WideLoad(at(g.b)), WideLoad(at(g.c)));
            }
            simde__m256 s0, s1;
            if (step.kind & kChained) {
                s0 = carry2, s1 = carry3;
            } else {
                s0 = Start(to(0), first(0)), s1 = Start(to(1), first(1));
            }
            const simde__m256 s2 = Start(to(2), first(2)), s3 = Start(to(3), first(3));
            carry2 = simde_mm256_add_ps(simde_mm256_add_ps(s2, one), two);
            carry3 = simde_mm256_add_ps(s3, two);
            simde_mm256_store_ps(to(0), simde_mm256_add_ps(s0, one));
            simde_mm256_store_ps(to(1), simde_mm256_add_ps(simde_mm256_add_ps(s1, one), two));
            simde_mm256_store_ps(to(2), carry2);
            simde_mm256_store_ps(to(3), carry3);
            continue;
        }
        const bool careful = (step.kind & kCareful) != 0;
        const simde__m256 one =
            careful ? WideFace(f.w, f.r, WideLoadLast(at(f.a)), WideLoadLast(at(f.b)), WideLoadLast(at(f.c)))
                    : WideFace(f.w, f.r, WideLoad(at(f.a)), WideLoad(at(f.b)), WideLoad(at(f.c)));
        for (int k = 0; k < 3; ++k) WideAdd(to(k), first(k), one);
    }
}

// Rows k = 0..3 hold items k (low half) and k + 4 (high half); afterwards row c
// holds component c of items 0..3 and 4..7.
inline void WideTranspose(simde__m256 &r0, simde__m256 &r1, simde__m256 &r2, simde__m256 &r3) {
    const simde__m256 t0 = simde_mm256_unpacklo_ps(r0, r1);
    const simde__m256 t1 = simde_mm256_unpackhi_ps(r0, r1);
    const simde__m256 t2 = simde_mm256_unpacklo_ps(r2, r3);
    const simde__m256 t3 = simde_mm256_unpackhi_ps(r2, r3);
    r0 = simde_mm256_shuffle_ps(t0, t2, 0x44);
    r1 = simde_mm256_shuffle_ps(t0, t2, 0xEE);
    r2 = simde_mm256_shuffle_ps(t1, t3, 0x44);
    r3 = simde_mm256_shuffle_ps(t1, t3, 0xEE);
}

inline simde__m256 WidePair(const float *low, const float *high) {
    return simde_mm256_set_m128(simde_mm_loadu_ps(high), simde_mm_loadu_ps(low));
}

inline Lanes<8>::F AsLanes(simde__m256 v) { return reinterpret_cast<Lanes<8>::F>(v); }
inline simde__m256 AsVector(Lanes<8>::F v) { return reinterpret_cast<simde__m256>(v); }

// Eight vertices' normals and summed directions, a component to a register.
struct WideBlock {
    simde__m256 nx, ny, nz, ux, uy, uz, vx, vy, vz;
};

// Sixteen-byte reads of the normals: the block must end before the last one.
inline __attribute__((always_inline)) WideBlock LoadBlock(const Vector3 *normals, const Directions *sum, std::size_t i) {
    WideBlock b;
    simde__m256 nw = WidePair(&normals[i + 3].x, &normals[i + 7].x);
    b.nx = WidePair(&normals[i].x, &normals[i + 4].x);
    b.ny = WidePair(&normals[i + 1].x, &normals[i + 5].x);
    b.nz = WidePair(&normals[i + 2].x, &normals[i + 6].x);
    WideTranspose(b.nx, b.ny, b.nz, nw);
    simde__m256 uw = WidePair(sum[i + 3].u, sum[i + 7].u);
    b.ux = WidePair(sum[i].u, sum[i + 4].u);
    b.uy = WidePair(sum[i + 1].u, sum[i + 5].u);
    b.uz = WidePair(sum[i + 2].u, sum[i + 6].u);
    WideTranspose(b.ux, b.uy, b.uz, uw);
    simde__m256 vw = WidePair(sum[i + 3].v, sum[i + 7].v);
    b.vx = WidePair(sum[i].v, sum[i + 4].v);
    b.vy = WidePair(sum[i + 1].v, sum[i + 5].v);
    b.vz = WidePair(sum[i + 2].v, sum[i + 6].v);
    WideTranspose(b.vx, b.vy, b.vz, vw);
    return b;
}

// Eight tangents written out, the fallback where `usable` has no bit.
inline __attribute__((always_inline)) void StoreBlock(simde__m256 tx, simde__m256 ty, simde__m256 tz, simde__m256 tw, int usable,
                       const Vector3 *normals, Vector4 *out, std::size_t i, FallbackFunction fallback) {
    WideTranspose(tx, ty, tz, tw);
    float *o = &out[i].x;
    simde_mm_storeu_ps(o, simde_mm256_castps256_ps128(tx));
    simde_mm_storeu_ps(o + 4, simde_mm256_castps256_ps128(ty));
    simde_mm_storeu_ps(o + 8, simde_mm256_castps256_ps128(tz));
    simde_mm_storeu_ps(o + 12, simde_mm256_castps256_ps128(tw));
    simde_mm_storeu_ps(o + 16, simde_mm256_extractf128_ps(tx, 1));
    simde_mm_storeu_ps(o + 20, simde_mm256_extractf128_ps(ty, 1));
    simde_mm_storeu_ps(o + 24, simde_mm256_extractf128_ps(tz, 1));
    simde_mm_storeu_ps(o + 28, simde_mm256_extractf128_ps(tw, 1));
    if (usable != 0xFF) {
        for (std::size_t k = 0; k < 8; ++k) {
            if (!(usable & (1 << k))) fallback(normals[i + k], out[i + k]);
        }
    }
}

std::size_t Orthogonalise(const Vector3 *normals, const Directions *sum, Vector4 *out, std::size_t from, std::size_t to,
                          std::size_t count, FallbackFunction fallback) {
    std::size_t i = from;
    // Two blocks at a time, then one.
    for (; i + 16 <= to && i + 16 < count; i += 16) {
        const WideBlock a = LoadBlock(normals, sum, i);
        const WideBlock b = LoadBlock(normals, sum, i + 8);
        TwoBlocks l;
        l.nx = {AsLanes(a.nx), AsLanes(b.nx)}, l.ny = {AsLanes(a.ny), AsLanes(b.ny)};
        l.nz = {AsLanes(a.nz), AsLanes(b.nz)};
        l.ux = {AsLanes(a.ux), AsLanes(b.ux)}, l.uy = {AsLanes(a.uy), AsLanes(b.uy)};
        l.uz = {AsLanes(a.uz), AsLanes(b.uz)};
        l.vx = {AsLanes(a.vx), AsLanes(b.vx)}, l.vy = {AsLanes(a.vy), AsLanes(b.vy)};
        l.vz = {AsLanes(a.vz), AsLanes(b.vz)};
        OrthogonaliseLanes(l);
        StoreBlock(AsVector(l.tx.a), AsVector(l.ty.a), AsVector(l.tz.a), AsVector(l.tw.a),
                   simde_mm256_movemask_ps(reinterpret_cast<simde__m256>(l.usable.a)), normals, out, i, fallback);
        StoreBlock(AsVector(l.tx.b), AsVector(l.ty.b), AsVector(l.tz.b), AsVector(l.tw.b),
                   simde_mm256_movemask_ps(reinterpret_cast<simde__m256>(l.usable.b)), normals, out, i + 8, fallback);
    }
    for (; i + 8 <= to && i + 8 < count; i += 8) {
        const WideBlock a = LoadBlock(normals, sum, i);
        Lanes<8> l;
        l.nx = AsLanes(a.nx), l.ny = AsLanes(a.ny), l.nz = AsLanes(a.nz);
        l.ux = AsLanes(a.ux), l.uy = AsLanes(a.uy), l.uz = AsLanes(a.uz);
        l.vx = AsLanes(a.vx), l.vy = AsLanes(a.vy), l.vz = AsLanes(a.vz);
        OrthogonaliseLanes(l);
        StoreBlock(AsVector(l.tx), AsVector(l.ty), AsVector(l.tz), AsVector(l.tw),
                   simde_mm256_movemask_ps(reinterpret_cast<simde__m256>(l.usable)), normals, out, i, fallback);
    }
    return i;
}

// ---- The bounds ----

// Eight positions are 24 floats, x y z x y z x y | z x y z x y z x | y z x y z x y z: one running
// minimum and maximum per pattern. Lane j of pattern k holds coordinate (j + kFirst[k]) % 3.
constexpr int kFirst[3] = {0, 2, 1};

inline simde__m256 Pattern(const float *v, int first) {
    return simde_mm256_setr_ps(v[first % 3], v[(first + 1) % 3], v[(first + 2) % 3], v[(first + 3) % 3],
                               v[(first + 4) % 3], v[(first + 5) % 3], v[(first + 6) % 3], v[(first + 7) % 3]);
}

std::size_t Box(const float *p, std::size_t from, std::size_t to, float *lo, float *hi, bool &nan) {
    if (to < from + 8) return from;
    simde__m256 low[3], high[3];
    for (int k = 0; k < 3; ++k) {
        low[k] = Pattern(lo, kFirst[k]);
        high[k] = Pattern(hi, kFirst[k]);
    }
    simde__m256 unordered = simde_mm256_setzero_ps();
    std::size_t i = from;
    for (; i + 8 <= to; i += 8) {
        const simde__m256 l0 = simde_mm256_loadu_ps(p + 3 * i);
        const simde__m256 l1 = simde_mm256_loadu_ps(p + 3 * i + 8);
        const simde__m256 l2 = simde_mm256_loadu_ps(p + 3 * i + 16);
        unordered = simde_mm256_or_ps(unordered, simde_mm256_or_ps(simde_mm256_cmp_ps(l0, l1, SIMDE_CMP_UNORD_Q),
                                                                   simde_mm256_cmp_ps(l2, l2, SIMDE_CMP_UNORD_Q)));
        // min(a, b) is a < b ? a : b, the scalar rule with the new coordinate first.
        low[0] = simde_mm256_min_ps(l0, low[0]);
        low[1] = simde_mm256_min_ps(l1, low[1]);
        low[2] = simde_mm256_min_ps(l2, low[2]);
        high[0] = simde_mm256_max_ps(l0, high[0]);
        high[1] = simde_mm256_max_ps(l1, high[1]);
        high[2] = simde_mm256_max_ps(l2, high[2]);
    }
    nan = nan || simde_mm256_movemask_ps(unordered) != 0;
    alignas(32) float m[8], x[8];
    for (int k = 0; k < 3; ++k) {
        simde_mm256_store_ps(m, low[k]);
        simde_mm256_store_ps(x, high[k]);
        for (int j = 0; j < 8; ++j) {
            const int c = (j + kFirst[k]) % 3;
            if (m[j] < lo[c]) lo[c] = m[j];
            if (hi[c] < x[j]) hi[c] = x[j];
        }
    }
    return i;
}

}  // namespace

const Kernels kKernels{BendRun, BendRunInPlace, Accumulate, Orthogonalise, Box, CONTORT_WIDE_NAME};

}  // namespace wide::CONTORT_WIDE_SET
