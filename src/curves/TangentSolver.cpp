#include "curves/TangentSolver.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#define CONTORT_WIDE __attribute__((target("avx2")))
#endif

using engine::Mesh;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

// Every step below repeats RecalculateTangents' arithmetic in its order, so the tangents are
// bit for bit the ones it gives: the four- and eight-wide paths only do several of the same
// float operations at once, the fourth lane of a direction carries nothing, and a pair of faces
// still adds to each corner's sums the first face's turn before the second's.

namespace {

constexpr float kFloatMax = std::numeric_limits<float>::max();

// Where texture coordinates give no direction: one perpendicular to the normal.
Vector3 FallbackTangent(Vector3 n) {
    const Vector3 axis = std::fabs(n.x) > 0.9f ? Vector3(0, 0, 1) : Vector3(1, 0, 0);
    Vector3 t = axis - n * glm::dot(n, axis);
    const float len = glm::length(t);
    return len > 1e-6f ? t / len : Vector3(1, 0, 0);
}

// True when every coordinate is finite and at most `limit` in size.
bool AllWithin(const std::vector<Vector3>& positions, float limit) {
    const float* p = &positions.data()->x;
    const std::size_t n = positions.size() * 3;
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128 bound = _mm_set1_ps(limit);
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    __m128 inside = _mm_castsi128_ps(_mm_set1_epi32(-1));
    for (; i + 4 <= n; i += 4)
        inside = _mm_and_ps(inside, _mm_cmple_ps(_mm_and_ps(_mm_loadu_ps(p + i), magnitude), bound));
    if (_mm_movemask_ps(inside) != 0xF) return false;
#endif
    bool outside = false;
    for (; i < n; ++i) outside |= !(std::fabs(p[i]) <= limit);
    return !outside;
}

// The normal at unit length, or up where it has none.
Vector3 UnitNormal(Vector3 normal) {
    const float length = glm::length(normal);
    return (length > 1e-6f && std::isfinite(length)) ? normal * (1.0f / length) : Vector3(0, 1, 0);
}

// One vertex's tangent from its normal and summed directions; false when the direction is
// unusable (the caller then gives the fallback).
bool Orthogonalise(Vector3 normal, Vector3 u, Vector3 v, Vector4& tangent) {
    const Vector3 n = UnitNormal(normal);
    Vector3 t = u - n * glm::dot(n, u);
    const float len = glm::length(t);
    if (!(len > 1e-12f && std::isfinite(len))) return false;
    t *= 1.0f / len;
    const float w = glm::dot(glm::cross(n, t), v) < 0.0f ? -1.0f : 1.0f;
    tangent = Vector4(t, w);
    return true;
}

#if defined(__SSE2__)

// (x, y, z, 0) without reading past the vector.
inline __m128 Load3(const Vector3& v) {
    const __m128 xy = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&v.x)));
    return _mm_movelh_ps(xy, _mm_load_ss(&v.z));
}

inline bool AllFinite3(__m128 a, __m128 b) {
    // x - x is 0 for a finite x and NaN otherwise.
    const __m128 zero = _mm_setzero_ps();
    const int ok =
        _mm_movemask_ps(_mm_and_ps(_mm_cmpeq_ps(_mm_sub_ps(a, a), zero), _mm_cmpeq_ps(_mm_sub_ps(b, b), zero)));
    return (ok & 7) == 7;
}

// W vertices' tangents side by side, on GCC's vector types (their operators act lane by lane with
// the scalar rounding): the one body of arithmetic behind the four- and the eight-wide loop.
template <int W>
struct Lanes {
    typedef float F __attribute__((vector_size(4 * W)));
    typedef int I __attribute__((vector_size(4 * W)));
    static void Sqrt(F& v);
    F nx, ny, nz, ux, uy, uz, vx, vy, vz;  // in: normal, summed u and v directions
    F tx, ty, tz, tw;                      // out: the tangent; w is the side of v
    I usable;                              // out: lanes whose direction was usable
};

template <>
inline __attribute__((always_inline)) void Lanes<4>::Sqrt(F& v) {
    v = reinterpret_cast<F>(_mm_sqrt_ps(reinterpret_cast<__m128>(v)));
}

// The normal at unit length (up where it has none), the direction made perpendicular to it and
// brought to unit length, and the side of the other direction: Orthogonalise's steps.
template <int W>
inline __attribute__((always_inline)) void OrthogonaliseLanes(Lanes<W>& l) {
    using F = typename Lanes<W>::F;
    const F zero = F{};
    const F one = zero + 1.0f;
    const F maxFloat = zero + kFloatMax;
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

#endif

#if defined(__x86_64__)

bool wideAllowed = true;

bool UseWide() {
    static const bool present = __builtin_cpu_supports("avx2");
    return present && wideAllowed;
}

// A position in both halves; its fourth float is the next vertex's x, which only ever reaches
// the sums' unused fourth lanes.
CONTORT_WIDE inline __m256 WideLoad(const Vector3& v) {
    return _mm256_broadcast_ps(reinterpret_cast<const __m128*>(&v.x));
}

// The same without reading past the vertex: for the last one.
CONTORT_WIDE inline __m256 WideLoadLast(const Vector3& v) {
    const __m128 xy = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&v.x)));
    const __m128 xyz = _mm_movelh_ps(xy, _mm_load_ss(&v.z));
    return _mm256_set_m128(xyz, xyz);
}

// One face's u direction in the low half and v direction in the high half: the four-wide path's
// two products, side by side.
CONTORT_WIDE inline __m256 WideFace(const float* w, float r, __m256 pa, __m256 pb, __m256 pc) {
    const __m256 e1 = _mm256_sub_ps(pb, pa);
    const __m256 e2 = _mm256_sub_ps(pc, pa);
    const __m256 weights = _mm256_broadcast_ps(reinterpret_cast<const __m128*>(w));
    const __m256 first = _mm256_permutevar_ps(weights, _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1));
    const __m256 second = _mm256_permutevar_ps(weights, _mm256_setr_epi32(2, 2, 2, 2, 3, 3, 3, 3));
    return _mm256_mul_ps(_mm256_sub_ps(_mm256_mul_ps(e1, first), _mm256_mul_ps(e2, second)), _mm256_set1_ps(r));
}

// A vertex's sums are eight floats, u then v. The sum a vertex's first face goes to starts from
// zero rather than from what the memory holds, as a cleared sum would.
CONTORT_WIDE inline void WideAdd(float* sum, bool first, __m256 x) {
    const __m256 start = first ? _mm256_setzero_ps() : _mm256_load_ps(sum);
    _mm256_store_ps(sum, _mm256_add_ps(start, x));
}

CONTORT_WIDE inline void WideAddBoth(float* sum, bool first, __m256 x, __m256 y) {
    const __m256 start = first ? _mm256_setzero_ps() : _mm256_load_ps(sum);
    _mm256_store_ps(sum, _mm256_add_ps(_mm256_add_ps(start, x), y));
}

// Rows k = 0..3 hold items k (low half) and k + 4 (high half); afterwards row c holds component
// c of items 0..3 and 4..7.
CONTORT_WIDE inline void WideTranspose(__m256& r0, __m256& r1, __m256& r2, __m256& r3) {
    const __m256 t0 = _mm256_unpacklo_ps(r0, r1);
    const __m256 t1 = _mm256_unpackhi_ps(r0, r1);
    const __m256 t2 = _mm256_unpacklo_ps(r2, r3);
    const __m256 t3 = _mm256_unpackhi_ps(r2, r3);
    r0 = _mm256_shuffle_ps(t0, t2, 0x44);
    r1 = _mm256_shuffle_ps(t0, t2, 0xEE);
    r2 = _mm256_shuffle_ps(t1, t3, 0x44);
    r3 = _mm256_shuffle_ps(t1, t3, 0xEE);
}

CONTORT_WIDE inline __m256 WidePair(const float* low, const float* high) {
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(low)), _mm_loadu_ps(high), 1);
}

template <>
CONTORT_WIDE inline void Lanes<8>::Sqrt(F& v) {
    v = reinterpret_cast<F>(_mm256_sqrt_ps(reinterpret_cast<__m256>(v)));
}

#endif

}  // namespace

bool TangentSolver::Prepared(const Mesh& mesh) const {
    if (!prepared_ || vertexCount_ != static_cast<std::size_t>(mesh.vertexCount())) return false;
    if (mesh.subMeshCount() != static_cast<int>(subMeshes_.size())) return false;
    for (std::size_t s = 0; s < subMeshes_.size(); ++s) {
        if (!(mesh.GetSubMesh(static_cast<int>(s)) == subMeshes_[s])) return false;
    }
    // Bit for bit: what the kept faces were worked out from.
    const std::vector<Vector2>& uv = mesh.uv(0);
    return uv.size() == uv_.size() && mesh.indexBuffer() == indices_ &&
           (uv.empty() || std::memcmp(uv.data(), uv_.data(), uv.size() * sizeof(Vector2)) == 0);
}

void TangentSolver::Prepare(const Mesh& mesh) {
    vertexCount_ = static_cast<std::size_t>(mesh.vertexCount());
    uv_ = mesh.uv(0);
    indices_ = mesh.indexBuffer();
    subMeshes_.clear();
    for (int s = 0; s < mesh.subMeshCount(); ++s) subMeshes_.push_back(mesh.GetSubMesh(s));
    triangles_.clear();
    largestWeight_ = 0.0f;
    if (uv_.size() == vertexCount_) {
        for (const engine::SubMeshDescriptor& d : subMeshes_) {
            const int* p = indices_.data() + d.indexStart;
            for (int k = 0; k + 2 < d.indexCount; k += 3) {
                const int a = p[k], b = p[k + 1], c = p[k + 2];
                const Vector2 d1 = uv_[static_cast<std::size_t>(b)] - uv_[static_cast<std::size_t>(a)];
                const Vector2 d2 = uv_[static_cast<std::size_t>(c)] - uv_[static_cast<std::size_t>(a)];
                const float det = d1.x * d2.y - d2.x * d1.y;
                if (std::fabs(det) < 1e-12f || !std::isfinite(det)) continue;
                const float r = 1.0f / det;
                triangles_.push_back({{d2.y, -d2.x, d1.y, -d1.x}, a, b, c, r});
                const float weight =
                    (std::fabs(d1.x) + std::fabs(d1.y) + std::fabs(d2.x) + std::fabs(d2.y)) * std::fabs(r);
                largestWeight_ = std::max(largestWeight_, std::isfinite(weight) ? weight : kFloatMax);
            }
        }
    }

    // Pair each face with the next where the two are whole triangles sharing one edge.
    std::vector<Step> steps;
    const int last = static_cast<int>(vertexCount_) - 1;
    auto whole = [](const Triangle& t) { return t.a != t.b && t.b != t.c && t.a != t.c; };
    auto in = [](int v, const Triangle& t) { return v == t.a || v == t.b || v == t.c; };
    auto face = [](const Triangle& t) {
        constexpr auto kPosition = static_cast<std::uint32_t>(sizeof(Vector3));
        return StepFace{{t.w[0], t.w[1], t.w[2], t.w[3]},
                        kPosition * static_cast<std::uint32_t>(t.a),
                        kPosition * static_cast<std::uint32_t>(t.b),
                        kPosition * static_cast<std::uint32_t>(t.c),
                        t.r};
    };
    for (std::size_t k = 0; k < triangles_.size();) {
        const Triangle& f = triangles_[k];
        if (k + 1 < triangles_.size() && whole(f) && whole(triangles_[k + 1])) {
            const Triangle& g = triangles_[k + 1];
            int shared[3];
            int sharedCount = 0;
            int onlyFirst = -1;
            for (int v : {f.a, f.b, f.c}) {
                if (in(v, g)) {
                    shared[sharedCount++] = v;
                } else {
                    onlyFirst = v;
                }
            }
            if (sharedCount == 2) {
                const int onlySecond = !in(g.a, f) ? g.a : (!in(g.b, f) ? g.b : g.c);
                const bool careful = in(last, f) || in(last, g);
                steps.push_back({face(f),
                                 face(g),
                                 {SumOffset(onlyFirst), SumOffset(shared[0]), SumOffset(shared[1]),
                                  SumOffset(onlySecond)},
                                 careful ? kPair | kCareful : kPair});
                k += 2;
                continue;
            }
        }
        steps.push_back({face(f), StepFace{}, {SumOffset(f.a), SumOffset(f.b), SumOffset(f.c), 0},
                         in(last, f) ? kLone | kCareful : kLone});
        ++k;
    }
    // Which targets take their vertex's first face, in the order the steps write them.
    std::vector<bool> reached(vertexCount_, false);
    for (Step& step : steps) {
        const int targets = (step.kind & kLone) ? 3 : 4;
        for (int t = 0; t < targets; ++t) {
            const std::size_t v = step.targets[t] / sizeof(Directions);
            if (!reached[v]) step.kind |= kFirst << t;
            reached[v] = true;
        }
    }
    Share(PartCount(vertexCount_), steps, reached);
    prepared_ = true;
}

std::size_t TangentSolver::PartCount(std::size_t vertexCount) const {
    return team_ ? team_->PartsFor(vertexCount, verticesPerPart_) : 1;
}

void TangentSolver::SetTeam(engine::WorkTeam* team, std::size_t verticesPerPart) {
    if (team == team_ && verticesPerPart == verticesPerPart_) return;
    team_ = team;
    verticesPerPart_ = verticesPerPart;
    prepared_ = false;  // shared out anew at the next call
}

void TangentSolver::Share(std::size_t count, const std::vector<Step>& steps, const std::vector<bool>& reached) {
    parts_.assign(count, Part{});
    // Ranges cut where the faces' corners, and the vertices themselves, divide evenly.
    std::vector<std::size_t> weight(vertexCount_, 1);
    std::size_t total = vertexCount_;
    for (const Triangle& t : triangles_) {
        for (int v : {t.a, t.b, t.c}) ++weight[static_cast<std::size_t>(v)];
        total += 3;
    }
    std::vector<std::uint32_t> owner(vertexCount_);
    std::size_t v = 0;
    std::size_t sum = 0;
    for (std::size_t k = 0; k < count; ++k) {
        parts_[k].from = v;
        const std::size_t until = k + 1 == count ? total : total * (k + 1) / count;
        while (v < vertexCount_ && sum < until) {
            sum += weight[v];
            owner[v++] = static_cast<std::uint32_t>(k);
        }
        parts_[k].to = v;
    }

    for (const Step& step : steps) {
        const int targets = (step.kind & kLone) ? 3 : 4;
        std::uint32_t touched[4];
        int touchedCount = 0;
        for (int t = 0; t < targets; ++t) {
            const std::uint32_t k = owner[step.targets[t] / sizeof(Directions)];
            if (std::find(touched, touched + touchedCount, k) == touched + touchedCount) touched[touchedCount++] = k;
        }
        for (int i = 0; i < touchedCount; ++i) {
            const std::uint32_t k = touched[i];
            Step share = step;
            for (int t = 0; t < targets; ++t) {
                if (owner[step.targets[t] / sizeof(Directions)] == k) continue;
                // Written from zero: no read of what another step left there.
                share.targets[t] = SumOffset(static_cast<int>(vertexCount_ + kSpareSpacing * k));
                share.kind |= kFirst << t;
            }
            parts_[k].steps.push_back(share);
        }
    }
    for (std::size_t i = 0; i < triangles_.size(); ++i) {
        const Triangle& t = triangles_[i];
        const std::uint32_t a = owner[static_cast<std::size_t>(t.a)];
        const std::uint32_t b = owner[static_cast<std::size_t>(t.b)];
        const std::uint32_t c = owner[static_cast<std::size_t>(t.c)];
        parts_[a].triangles.push_back(static_cast<std::uint32_t>(i));
        if (b != a) parts_[b].triangles.push_back(static_cast<std::uint32_t>(i));
        if (c != a && c != b) parts_[c].triangles.push_back(static_cast<std::uint32_t>(i));
    }
    for (std::size_t u = 0; u < vertexCount_; ++u) {
        if (!reached[u]) parts_[owner[u]].faceless.push_back(static_cast<int>(u));
    }
}

void TangentSolver::AllowWideVectors(bool allowed) {
#if defined(__x86_64__)
    wideAllowed = allowed;
#else
    (void)allowed;
#endif
}

#if defined(__x86_64__)

CONTORT_WIDE void TangentSolver::AccumulateWide(const Part& part, const Vector3* positions) {
    const char* position = reinterpret_cast<const char*>(positions);
    char* sum = reinterpret_cast<char*>(sums_.data());
    auto at = [position](std::uint32_t offset) { return reinterpret_cast<const Vector3*>(position + offset); };
    for (int v : part.faceless) _mm256_store_ps(sums_[static_cast<std::size_t>(v)].u, _mm256_setzero_ps());
    for (const Step& step : part.steps) {
        const StepFace& f = step.first;
        const StepFace& g = step.second;
        auto to = [&](int k) { return reinterpret_cast<float*>(sum + step.targets[k]); };
        auto first = [&](int k) { return (step.kind & (kFirst << k)) != 0; };
        switch (step.kind & kShape) {
            case kPair: {
                const __m256 one = WideFace(f.w, f.r, WideLoad(*at(f.a)), WideLoad(*at(f.b)), WideLoad(*at(f.c)));
                const __m256 two = WideFace(g.w, g.r, WideLoad(*at(g.a)), WideLoad(*at(g.b)), WideLoad(*at(g.c)));
                WideAdd(to(0), first(0), one);
                WideAddBoth(to(1), first(1), one, two);
                WideAddBoth(to(2), first(2), one, two);
                WideAdd(to(3), first(3), two);
                break;
            }
            case kPair | kCareful: {
                const __m256 one =
                    WideFace(f.w, f.r, WideLoadLast(*at(f.a)), WideLoadLast(*at(f.b)), WideLoadLast(*at(f.c)));
                const __m256 two =
                    WideFace(g.w, g.r, WideLoadLast(*at(g.a)), WideLoadLast(*at(g.b)), WideLoadLast(*at(g.c)));
                WideAdd(to(0), first(0), one);
                WideAddBoth(to(1), first(1), one, two);
                WideAddBoth(to(2), first(2), one, two);
                WideAdd(to(3), first(3), two);
                break;
            }
            default: {
                const bool careful = (step.kind & kCareful) != 0;
                const __m256 one =
                    careful ? WideFace(f.w, f.r, WideLoadLast(*at(f.a)), WideLoadLast(*at(f.b)), WideLoadLast(*at(f.c)))
                            : WideFace(f.w, f.r, WideLoad(*at(f.a)), WideLoad(*at(f.b)), WideLoad(*at(f.c)));
                for (int k = 0; k < 3; ++k) WideAdd(to(k), first(k), one);
                break;
            }
        }
    }
}

CONTORT_WIDE std::size_t TangentSolver::OrthogonaliseWide(const Vector3* normals, std::size_t from, std::size_t to,
                                                          std::size_t count) {
    const Directions* sum = sums_.data();
    Vector4* out = tangents_.data();
    std::size_t i = from;
    // Sixteen-byte reads of the normals: the block must end before the last one.
    for (; i + 8 <= to && i + 8 < count; i += 8) {
        __m256 nx = WidePair(&normals[i].x, &normals[i + 4].x), ny = WidePair(&normals[i + 1].x, &normals[i + 5].x),
               nz = WidePair(&normals[i + 2].x, &normals[i + 6].x), nw = WidePair(&normals[i + 3].x, &normals[i + 7].x);
        WideTranspose(nx, ny, nz, nw);
        __m256 ux = WidePair(sum[i].u, sum[i + 4].u), uy = WidePair(sum[i + 1].u, sum[i + 5].u),
               uz = WidePair(sum[i + 2].u, sum[i + 6].u), uw = WidePair(sum[i + 3].u, sum[i + 7].u);
        WideTranspose(ux, uy, uz, uw);
        __m256 vx = WidePair(sum[i].v, sum[i + 4].v), vy = WidePair(sum[i + 1].v, sum[i + 5].v),
               vz = WidePair(sum[i + 2].v, sum[i + 6].v), vw = WidePair(sum[i + 3].v, sum[i + 7].v);
        WideTranspose(vx, vy, vz, vw);

        Lanes<8> l;
        l.nx = reinterpret_cast<Lanes<8>::F>(nx), l.ny = reinterpret_cast<Lanes<8>::F>(ny),
        l.nz = reinterpret_cast<Lanes<8>::F>(nz);
        l.ux = reinterpret_cast<Lanes<8>::F>(ux), l.uy = reinterpret_cast<Lanes<8>::F>(uy),
        l.uz = reinterpret_cast<Lanes<8>::F>(uz);
        l.vx = reinterpret_cast<Lanes<8>::F>(vx), l.vy = reinterpret_cast<Lanes<8>::F>(vy),
        l.vz = reinterpret_cast<Lanes<8>::F>(vz);
        OrthogonaliseLanes(l);
        __m256 tx = reinterpret_cast<__m256>(l.tx), ty = reinterpret_cast<__m256>(l.ty),
               tz = reinterpret_cast<__m256>(l.tz), tw = reinterpret_cast<__m256>(l.tw);
        const __m256 usable = reinterpret_cast<__m256>(l.usable);
        WideTranspose(tx, ty, tz, tw);
        _mm_storeu_ps(&out[i].x, _mm256_castps256_ps128(tx));
        _mm_storeu_ps(&out[i + 1].x, _mm256_castps256_ps128(ty));
        _mm_storeu_ps(&out[i + 2].x, _mm256_castps256_ps128(tz));
        _mm_storeu_ps(&out[i + 3].x, _mm256_castps256_ps128(tw));
        _mm_storeu_ps(&out[i + 4].x, _mm256_extractf128_ps(tx, 1));
        _mm_storeu_ps(&out[i + 5].x, _mm256_extractf128_ps(ty, 1));
        _mm_storeu_ps(&out[i + 6].x, _mm256_extractf128_ps(tz, 1));
        _mm_storeu_ps(&out[i + 7].x, _mm256_extractf128_ps(tw, 1));
        const int good = _mm256_movemask_ps(usable);
        if (good != 0xFF) {
            for (int k = 0; k < 8; ++k) {
                if (!(good & (1 << k))) {
                    out[i + static_cast<std::size_t>(k)] =
                        Vector4(FallbackTangent(UnitNormal(normals[i + static_cast<std::size_t>(k)])), 1.0f);
                }
            }
        }
    }
    return i;
}

#endif

void TangentSolver::Recalculate(Mesh& mesh) { Recalculate(mesh, false); }

void TangentSolver::Recalculate(Mesh& mesh, bool facesKept) {
    Recalculate(mesh, facesKept, std::numeric_limits<float>::infinity());
}

void TangentSolver::Recalculate(Mesh& mesh, bool facesKept, float largestCoordinate) {
    const std::size_t count = static_cast<std::size_t>(mesh.vertexCount());
    if (mesh.normals().size() != count) {
        // Normals computed from the faces: rare, and the mesh knows how.
        mesh.RecalculateTangents();
        prepared_ = false;
        last_ = nullptr;
        return;
    }
    if (!(facesKept && prepared_ && vertexCount_ == count) && !Prepared(mesh)) Prepare(mesh);
    const Vector3* positions = mesh.vertices().data();
    const Vector3* normals = mesh.normals().data();

    // Texture-space directions of each vertex, summed over its faces in face order. A face
    // whose directions come out infinite or NaN is skipped; when every coordinate is small
    // enough for that to be impossible, the test is left out.
    const float limit = largestWeight_ > 0.0f ? 1e30f / largestWeight_ : 0.0f;
    const bool within = std::isfinite(largestCoordinate) ? largestCoordinate <= limit : AllWithin(mesh.vertices(), limit);
    const bool mayOverflow = !(largestWeight_ > 0.0f && within);
    sums_.resize(count + kSpareSpacing * parts_.size());  // a spare sum for each part
    tangents_.resize(count);
#if defined(__x86_64__)
    const bool wide = UseWide();
#else
    const bool wide = false;
#endif
    if (parts_.size() > 1 && team_) {
        team_->Run(static_cast<unsigned>(parts_.size()), [&](unsigned k) {
            RecalculatePart(parts_[k], positions, normals, wide, mayOverflow);
        });
    } else {
        for (const Part& part : parts_) RecalculatePart(part, positions, normals, wide, mayOverflow);
    }
    mesh.SetTangents(std::move(tangents_));
    last_ = &mesh;
    lastVersion_ = mesh.version();
}

void TangentSolver::RecalculatePart(const Part& part, const Vector3* positions, const Vector3* normals, bool wide,
                                    bool mayOverflow) {
    const std::size_t from = part.from;
    const std::size_t to = part.to;
    Directions* sum = sums_.data();
    if (wide && !mayOverflow) {
#if defined(__x86_64__)
        AccumulateWide(part, positions);
#endif
    } else {
        std::memset(static_cast<void*>(sum + from), 0, (to - from) * sizeof(Directions));
        auto owned = [from, to](int v) { return static_cast<std::size_t>(v) >= from && static_cast<std::size_t>(v) < to; };
        for (std::uint32_t index : part.triangles) {
            const Triangle& tri = triangles_[index];
#if defined(__SSE2__)
            const __m128 pa = Load3(positions[tri.a]);
            const __m128 e1 = _mm_sub_ps(Load3(positions[tri.b]), pa);
            const __m128 e2 = _mm_sub_ps(Load3(positions[tri.c]), pa);
            const __m128 w = _mm_load_ps(tri.w);
            const __m128 r = _mm_set1_ps(tri.r);
            const __m128 s = _mm_mul_ps(
                _mm_sub_ps(_mm_mul_ps(e1, _mm_shuffle_ps(w, w, 0x00)), _mm_mul_ps(e2, _mm_shuffle_ps(w, w, 0xAA))), r);
            const __m128 t = _mm_mul_ps(
                _mm_sub_ps(_mm_mul_ps(e1, _mm_shuffle_ps(w, w, 0x55)), _mm_mul_ps(e2, _mm_shuffle_ps(w, w, 0xFF))), r);
            if (mayOverflow && !AllFinite3(s, t)) continue;
            // Per corner, u then v: each sum still takes its faces in face order.
            for (int corner : {tri.a, tri.b, tri.c}) {
                if (!owned(corner)) continue;
                Directions& d = sum[corner];
                _mm_store_ps(d.u, _mm_add_ps(_mm_load_ps(d.u), s));
                _mm_store_ps(d.v, _mm_add_ps(_mm_load_ps(d.v), t));
            }
#else
            const Vector3 e1 = positions[tri.b] - positions[tri.a];
            const Vector3 e2 = positions[tri.c] - positions[tri.a];
            const Vector3 s = (e1 * tri.w[0] - e2 * tri.w[2]) * tri.r;
            const Vector3 t = (e1 * tri.w[1] - e2 * tri.w[3]) * tri.r;
            if (mayOverflow && !(std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.z) && std::isfinite(t.x) &&
                                 std::isfinite(t.y) && std::isfinite(t.z))) {
                continue;
            }
            for (int corner : {tri.a, tri.b, tri.c}) {
                if (!owned(corner)) continue;
                for (int k = 0; k < 3; ++k) sum[corner].u[k] += s[k];
                for (int k = 0; k < 3; ++k) sum[corner].v[k] += t[k];
            }
#endif
        }
    }

    // Each tangent: the direction made perpendicular to the unit normal, with the side of the
    // other direction in w; the fallback where no direction is usable.
    Vector4* out = tangents_.data();
#if defined(__x86_64__)
    std::size_t i = wide ? OrthogonaliseWide(normals, from, to, vertexCount_) : from;
#else
    std::size_t i = from;
#endif
#if defined(__SSE2__)
    for (; i + 4 <= to; i += 4) {
        __m128 nx = Load3(normals[i]), ny = Load3(normals[i + 1]), nz = Load3(normals[i + 2]),
               nw = Load3(normals[i + 3]);
        _MM_TRANSPOSE4_PS(nx, ny, nz, nw);
        __m128 ux = _mm_load_ps(sum[i].u), uy = _mm_load_ps(sum[i + 1].u), uz = _mm_load_ps(sum[i + 2].u),
               uw = _mm_load_ps(sum[i + 3].u);
        _MM_TRANSPOSE4_PS(ux, uy, uz, uw);
        __m128 vx = _mm_load_ps(sum[i].v), vy = _mm_load_ps(sum[i + 1].v), vz = _mm_load_ps(sum[i + 2].v),
               vw = _mm_load_ps(sum[i + 3].v);
        _MM_TRANSPOSE4_PS(vx, vy, vz, vw);

        Lanes<4> l;
        l.nx = reinterpret_cast<Lanes<4>::F>(nx), l.ny = reinterpret_cast<Lanes<4>::F>(ny),
        l.nz = reinterpret_cast<Lanes<4>::F>(nz);
        l.ux = reinterpret_cast<Lanes<4>::F>(ux), l.uy = reinterpret_cast<Lanes<4>::F>(uy),
        l.uz = reinterpret_cast<Lanes<4>::F>(uz);
        l.vx = reinterpret_cast<Lanes<4>::F>(vx), l.vy = reinterpret_cast<Lanes<4>::F>(vy),
        l.vz = reinterpret_cast<Lanes<4>::F>(vz);
        OrthogonaliseLanes(l);
        __m128 tx = reinterpret_cast<__m128>(l.tx), ty = reinterpret_cast<__m128>(l.ty),
               tz = reinterpret_cast<__m128>(l.tz), tw = reinterpret_cast<__m128>(l.tw);
        const __m128 usable = reinterpret_cast<__m128>(l.usable);
        _MM_TRANSPOSE4_PS(tx, ty, tz, tw);
        _mm_storeu_ps(&out[i].x, tx);
        _mm_storeu_ps(&out[i + 1].x, ty);
        _mm_storeu_ps(&out[i + 2].x, tz);
        _mm_storeu_ps(&out[i + 3].x, tw);
        const int good = _mm_movemask_ps(usable);
        if (good != 0xF) {
            for (int k = 0; k < 4; ++k) {
                if (!(good & (1 << k))) {
                    out[i + static_cast<std::size_t>(k)] =
                        Vector4(FallbackTangent(UnitNormal(normals[i + static_cast<std::size_t>(k)])), 1.0f);
                }
            }
        }
    }
#endif
    for (; i < to; ++i) {
        const Vector3 ui(sum[i].u[0], sum[i].u[1], sum[i].u[2]);
        const Vector3 vi(sum[i].v[0], sum[i].v[1], sum[i].v[2]);
        if (!Orthogonalise(normals[i], ui, vi, out[i])) out[i] = Vector4(FallbackTangent(UnitNormal(normals[i])), 1.0f);
    }
}
