#include "curves/TangentSolver.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using engine::Mesh;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

// Every step below repeats RecalculateTangents' arithmetic in its order, so the tangents are
// bit for bit the ones it gives: the four-wide paths only do four of the same float operations
// at once, and the fourth lane of a direction carries nothing.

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
    for (; i + 4 <= n; i += 4) inside = _mm_and_ps(inside, _mm_cmple_ps(_mm_and_ps(_mm_loadu_ps(p + i), magnitude), bound));
    if (_mm_movemask_ps(inside) != 0xF) return false;
#endif
    bool outside = false;
    for (; i < n; ++i) outside |= !(std::fabs(p[i]) <= limit);
    return !outside;
}

// One vertex's tangent from its normal and summed directions; false when the direction is
// unusable (the caller then gives the fallback).
bool Orthogonalise(Vector3 normal, Vector3 u, Vector3 v, Vector4& tangent) {
    const float nl = glm::length(normal);
    const Vector3 n = (nl > 1e-6f && std::isfinite(nl)) ? normal / nl : Vector3(0, 1, 0);
    Vector3 t = u - n * glm::dot(n, u);
    const float len = glm::length(t);
    if (!(len > 1e-12f && std::isfinite(len))) return false;
    t /= len;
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
    const int ok = _mm_movemask_ps(_mm_and_ps(_mm_cmpeq_ps(_mm_sub_ps(a, a), zero), _mm_cmpeq_ps(_mm_sub_ps(b, b), zero)));
    return (ok & 7) == 7;
}

inline __m128 Select(__m128 mask, __m128 a, __m128 b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); }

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
                triangles_.push_back({{d2.y, d1.y, d1.x, d2.x}, a, b, c, r});
                const float weight = (std::fabs(d1.x) + std::fabs(d1.y) + std::fabs(d2.x) + std::fabs(d2.y)) * std::fabs(r);
                largestWeight_ = std::max(largestWeight_, std::isfinite(weight) ? weight : kFloatMax);
            }
        }
    }
    prepared_ = true;
}

void TangentSolver::Recalculate(Mesh& mesh) { Recalculate(mesh, false); }

void TangentSolver::Recalculate(Mesh& mesh, bool facesKept) {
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

    // Texture-space directions of each vertex, summed over its faces in face order. A face whose
    // directions come out infinite or NaN is skipped; when every coordinate is small enough for
    // that to be impossible, the test is left out.
    const bool mayOverflow = !(largestWeight_ > 0.0f && AllWithin(mesh.vertices(), 1e30f / largestWeight_));
    sums_.resize(count);
    std::memset(static_cast<void*>(sums_.data()), 0, count * sizeof(Directions));
    Directions* sum = sums_.data();
    for (const Triangle& tri : triangles_) {
#if defined(__SSE2__)
        const __m128 pa = Load3(positions[tri.a]);
        const __m128 e1 = _mm_sub_ps(Load3(positions[tri.b]), pa);
        const __m128 e2 = _mm_sub_ps(Load3(positions[tri.c]), pa);
        const __m128 uv = _mm_load_ps(tri.uv);
        const __m128 r = _mm_set1_ps(tri.r);
        const __m128 s = _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(e1, _mm_shuffle_ps(uv, uv, 0x00)),
                                               _mm_mul_ps(e2, _mm_shuffle_ps(uv, uv, 0x55))),
                                    r);
        const __m128 t = _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(e2, _mm_shuffle_ps(uv, uv, 0xAA)),
                                               _mm_mul_ps(e1, _mm_shuffle_ps(uv, uv, 0xFF))),
                                    r);
        if (mayOverflow && !AllFinite3(s, t)) continue;
        // Per corner, u then v: each sum still takes its faces in face order.
        for (int corner : {tri.a, tri.b, tri.c}) {
            Directions& d = sum[corner];
            _mm_store_ps(d.u, _mm_add_ps(_mm_load_ps(d.u), s));
            _mm_store_ps(d.v, _mm_add_ps(_mm_load_ps(d.v), t));
        }
#else
        const Vector3 e1 = positions[tri.b] - positions[tri.a];
        const Vector3 e2 = positions[tri.c] - positions[tri.a];
        const Vector3 s = (e1 * tri.uv[0] - e2 * tri.uv[1]) * tri.r;
        const Vector3 t = (e2 * tri.uv[2] - e1 * tri.uv[3]) * tri.r;
        if (mayOverflow && !(std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.z) && std::isfinite(t.x) &&
                             std::isfinite(t.y) && std::isfinite(t.z))) {
            continue;
        }
        for (int corner : {tri.a, tri.b, tri.c}) {
            for (int k = 0; k < 3; ++k) sum[corner].u[k] += s[k];
            for (int k = 0; k < 3; ++k) sum[corner].v[k] += t[k];
        }
#endif
    }

    // Each tangent: the direction made perpendicular to the unit normal, with the side of the
    // other direction in w; the fallback where no direction is usable.
    tangents_.resize(count);
    Vector4* out = tangents_.data();
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 minusOne = _mm_set1_ps(-1.0f);
    const __m128 maxFloat = _mm_set1_ps(kFloatMax);
    const __m128 shortNormal = _mm_set1_ps(1e-6f);
    const __m128 shortTangent = _mm_set1_ps(1e-12f);
    for (; i + 4 <= count; i += 4) {
        __m128 nx = Load3(normals[i]), ny = Load3(normals[i + 1]), nz = Load3(normals[i + 2]), nw = Load3(normals[i + 3]);
        _MM_TRANSPOSE4_PS(nx, ny, nz, nw);
        __m128 ux = _mm_load_ps(sum[i].u), uy = _mm_load_ps(sum[i + 1].u), uz = _mm_load_ps(sum[i + 2].u),
               uw = _mm_load_ps(sum[i + 3].u);
        _MM_TRANSPOSE4_PS(ux, uy, uz, uw);
        __m128 vx = _mm_load_ps(sum[i].v), vy = _mm_load_ps(sum[i + 1].v), vz = _mm_load_ps(sum[i + 2].v),
               vw = _mm_load_ps(sum[i + 3].v);
        _MM_TRANSPOSE4_PS(vx, vy, vz, vw);

        const __m128 nl = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, nx), _mm_mul_ps(ny, ny)), _mm_mul_ps(nz, nz)));
        const __m128 unit = _mm_and_ps(_mm_cmpgt_ps(nl, shortNormal), _mm_cmple_ps(nl, maxFloat));
        nx = Select(unit, _mm_div_ps(nx, nl), zero);
        ny = Select(unit, _mm_div_ps(ny, nl), one);
        nz = Select(unit, _mm_div_ps(nz, nl), zero);
        const __m128 d = _mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, ux), _mm_mul_ps(ny, uy)), _mm_mul_ps(nz, uz));
        __m128 tx = _mm_sub_ps(ux, _mm_mul_ps(nx, d));
        __m128 ty = _mm_sub_ps(uy, _mm_mul_ps(ny, d));
        __m128 tz = _mm_sub_ps(uz, _mm_mul_ps(nz, d));
        const __m128 len = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(tx, tx), _mm_mul_ps(ty, ty)), _mm_mul_ps(tz, tz)));
        const __m128 usable = _mm_and_ps(_mm_cmpgt_ps(len, shortTangent), _mm_cmple_ps(len, maxFloat));
        tx = _mm_div_ps(tx, len);
        ty = _mm_div_ps(ty, len);
        tz = _mm_div_ps(tz, len);
        const __m128 cx = _mm_sub_ps(_mm_mul_ps(ny, tz), _mm_mul_ps(ty, nz));
        const __m128 cy = _mm_sub_ps(_mm_mul_ps(nz, tx), _mm_mul_ps(tz, nx));
        const __m128 cz = _mm_sub_ps(_mm_mul_ps(nx, ty), _mm_mul_ps(tx, ny));
        const __m128 side = _mm_add_ps(_mm_add_ps(_mm_mul_ps(cx, vx), _mm_mul_ps(cy, vy)), _mm_mul_ps(cz, vz));
        __m128 tw = Select(_mm_cmplt_ps(side, zero), minusOne, one);
        _MM_TRANSPOSE4_PS(tx, ty, tz, tw);
        _mm_storeu_ps(&out[i].x, tx);
        _mm_storeu_ps(&out[i + 1].x, ty);
        _mm_storeu_ps(&out[i + 2].x, tz);
        _mm_storeu_ps(&out[i + 3].x, tw);
        const int good = _mm_movemask_ps(usable);
        if (good != 0xF) {
            for (int k = 0; k < 4; ++k) {
                if (!(good & (1 << k))) {
                    const Vector3 normal = normals[i + static_cast<std::size_t>(k)];
                    const float length = glm::length(normal);
                    const Vector3 n = (length > 1e-6f && std::isfinite(length)) ? normal / length : Vector3(0, 1, 0);
                    out[i + static_cast<std::size_t>(k)] = Vector4(FallbackTangent(n), 1.0f);
                }
            }
        }
    }
#endif
    for (; i < count; ++i) {
        const Vector3 ui(sum[i].u[0], sum[i].u[1], sum[i].u[2]);
        const Vector3 vi(sum[i].v[0], sum[i].v[1], sum[i].v[2]);
        if (!Orthogonalise(normals[i], ui, vi, out[i])) {
            const float length = glm::length(normals[i]);
            const Vector3 n = (length > 1e-6f && std::isfinite(length)) ? normals[i] / length : Vector3(0, 1, 0);
            out[i] = Vector4(FallbackTangent(n), 1.0f);
        }
    }
    mesh.SetTangents(std::move(tangents_));
    last_ = &mesh;
    lastVersion_ = mesh.version();
}
