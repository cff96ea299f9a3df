#include "curves/TangentSolver.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "curves/Simd.h"
#include "curves/TangentLanes.h"
#include "curves/WideKernels.h"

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
    const simde__m128 bound = simde_mm_set1_ps(limit);
    const simde__m128 magnitude = simde_mm_castsi128_ps(simde_mm_set1_epi32(0x7fffffff));
    simde__m128 inside = simde_mm_castsi128_ps(simde_mm_set1_epi32(-1));
    for (; i + 4 <= n; i += 4) {
        inside = simde_mm_and_ps(inside,
                                 simde_mm_cmple_ps(simde_mm_and_ps(simde_mm_loadu_ps(p + i), magnitude), bound));
    }
    if (simde_mm_movemask_ps(inside) != 0xF) return false;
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

// (x, y, z, 0) without reading past the vector.
inline simde__m128 Load3(const Vector3& v) { return simde_mm_set_ps(0.0f, v.z, v.y, v.x); }

inline bool AllFinite3(simde__m128 a, simde__m128 b) {
    // x - x is 0 for a finite x and NaN otherwise.
    const simde__m128 zero = simde_mm_setzero_ps();
    const int ok = simde_mm_movemask_ps(simde_mm_and_ps(simde_mm_cmpeq_ps(simde_mm_sub_ps(a, a), zero),
                                                        simde_mm_cmpeq_ps(simde_mm_sub_ps(b, b), zero)));
    return (ok & 7) == 7;
}

bool wideAllowed = true;

void WriteFallback(const Vector3& normal, Vector4& tangent) {
    tangent = Vector4(FallbackTangent(UnitNormal(normal)), 1.0f);
}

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
                const bool following = g.a == f.c && g.b == f.b;
                steps.push_back({face(f),
                                 face(g),
                                 {SumOffset(onlyFirst), SumOffset(shared[0]), SumOffset(shared[1]),
                                  SumOffset(onlySecond)},
                                 (careful ? kPair | kCareful : kPair) | (following ? kFollowing : 0u)});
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
    // Pairs that go on where the pair before them ended.
    for (Part& part : parts_) {
        for (std::size_t s = 1; s < part.steps.size(); ++s) {
            const Step& before = part.steps[s - 1];
            Step& step = part.steps[s];
            const bool pairs = !(before.kind & kLone) && !(step.kind & kLone);
            if (pairs && step.targets[0] == before.targets[2] && step.targets[1] == before.targets[3] &&
                !(step.kind & (kFirst | kFirst << 1))) {
                step.kind |= kChained;
            }
        }
    }
    // Per part, the steps each vertex waits for (one past its last own target), then for each
    // mark the most that any vertex below it waits for.
    for (std::size_t k = 0; k < count; ++k) {
        Part& part = parts_[k];
        std::vector<std::uint32_t> waits(part.to - part.from, 0);
        for (std::size_t s = 0; s < part.steps.size(); ++s) {
            const Step& step = part.steps[s];
            const int targets = (step.kind & kLone) ? 3 : 4;
            for (int t = 0; t < targets; ++t) {
                const std::size_t u = step.targets[t] / sizeof(Directions);
                if (u >= part.from && u < part.to) waits[u - part.from] = static_cast<std::uint32_t>(s + 1);
            }
        }
        std::uint32_t most = 0;
        for (std::size_t u = part.from; u < part.to; ++u) {
            most = std::max(most, waits[u - part.from]);
            const std::size_t next = u + 1;
            if (next < part.to && (next - part.from) % kFinishedSpacing == 0) part.finished.push_back({most, next});
        }
        part.finished.push_back({static_cast<std::uint32_t>(part.steps.size()), part.to});
    }
}

void TangentSolver::AllowWideVectors(bool allowed) { wideAllowed = allowed; }

void TangentSolver::Recalculate(Mesh& mesh) { Recalculate(mesh, false); }

void TangentSolver::Recalculate(Mesh& mesh, bool facesKept) {
    Recalculate(mesh, facesKept, std::numeric_limits<float>::infinity());
}

bool TangentSolver::Ready(const Mesh& mesh, bool facesKept) {
    const std::size_t count = static_cast<std::size_t>(mesh.vertexCount());
    if (mesh.normals().size() != count) {
        prepared_ = false;
        last_ = nullptr;
        return false;
    }
    if (!(facesKept && prepared_ && vertexCount_ == count) && !Prepared(mesh)) Prepare(mesh);
    return true;
}

void TangentSolver::Recalculate(Mesh& mesh, bool facesKept, float largestCoordinate) {
    if (!Ready(mesh, facesKept)) {
        // Normals computed from the faces: rare, and the mesh knows how.
        mesh.RecalculateTangents();
        return;
    }
    Solve(mesh, largestCoordinate, tangents_);
    mesh.SetTangents(std::move(tangents_));
    last_ = &mesh;
    lastVersion_ = mesh.version();
}

void TangentSolver::Defer(Mesh& mesh, bool facesKept, float largestCoordinate) {
    if (!Ready(mesh, facesKept)) {
        mesh.DeferTangents(nullptr);  // the mesh's own arithmetic, when they are read
        return;
    }
    deferredLargest_ = largestCoordinate;
    // The solver may be gone by the time the tangents are read, or have moved on to another
    // mesh or version: the mesh then works them out itself, to the same bits.
    mesh.DeferTangents([alive = std::weak_ptr<TangentSolver* const>(anchor_)](const Mesh& m, std::vector<Vector4>& out) {
        const std::shared_ptr<TangentSolver* const> solver = alive.lock();
        if (!solver || !(*solver)->Untouched(m)) return false;
        (*solver)->Solve(m, (*solver)->deferredLargest_, out);
        return true;
    });
    last_ = &mesh;
    lastVersion_ = mesh.version();
}

void TangentSolver::Solve(const Mesh& mesh, float largestCoordinate, std::vector<Vector4>& out) {
    const std::size_t count = static_cast<std::size_t>(mesh.vertexCount());
    const Vector3* positions = mesh.vertices().data();
    const Vector3* normals = mesh.normals().data();

    // Texture-space directions of each vertex, summed over its faces in face order. A face
    // whose directions come out infinite or NaN is skipped; when every coordinate is small
    // enough for that to be impossible, the test is left out.
    const float limit = largestWeight_ > 0.0f ? 1e30f / largestWeight_ : 0.0f;
    const bool within = std::isfinite(largestCoordinate) ? largestCoordinate <= limit : AllWithin(mesh.vertices(), limit);
    const bool mayOverflow = !(largestWeight_ > 0.0f && within);
    sums_.resize(count + kSpareSpacing * parts_.size());  // a spare sum for each part
    out.resize(count);
    Vector4* const tangents = out.data();
    const bool wide = wideAllowed;
    if (parts_.size() > 1 && team_ && shared_) {
        team_->Run(static_cast<unsigned>(parts_.size()), [&](unsigned k) {
            RecalculatePart(parts_[k], positions, normals, tangents, wide, mayOverflow);
        });
    } else {
        for (const Part& part : parts_) RecalculatePart(part, positions, normals, tangents, wide, mayOverflow);
    }
}

void TangentSolver::RecalculatePart(const Part& part, const Vector3* positions, const Vector3* normals, Vector4* out,
                                    bool wide, bool mayOverflow) {
    const std::size_t from = part.from;
    const std::size_t to = part.to;
    Directions* sum = sums_.data();
    const wide::Kernels& kernels = wide::BestKernels();
    std::size_t i = from;
    if (wide && !mayOverflow) {
        // Each stretch of vertices orthogonalised as soon as its sums are complete, while they
        // are still in the cache: the same sums, added in the same order.
        std::size_t done = 0;
        for (const Part::Finished& mark : part.finished) {
            kernels.accumulate(part.steps.data() + done, mark.steps - done, part.faceless.data(),
                               &mark == part.finished.data() ? part.faceless.size() : 0, positions, sum);
            done = mark.steps;
            i = kernels.orthogonalise(normals, sum, out, i, mark.vertex, vertexCount_, WriteFallback);
        }
    } else {
        std::memset(static_cast<void*>(sum + from), 0, (to - from) * sizeof(Directions));
        auto owned = [from, to](int v) { return static_cast<std::size_t>(v) >= from && static_cast<std::size_t>(v) < to; };
        for (std::uint32_t index : part.triangles) {
            const Triangle& tri = triangles_[index];
            const simde__m128 pa = Load3(positions[tri.a]);
            const simde__m128 e1 = simde_mm_sub_ps(Load3(positions[tri.b]), pa);
            const simde__m128 e2 = simde_mm_sub_ps(Load3(positions[tri.c]), pa);
            const simde__m128 w = simde_mm_load_ps(tri.w);
            const simde__m128 r = simde_mm_set1_ps(tri.r);
            const simde__m128 s = simde_mm_mul_ps(simde_mm_sub_ps(simde_mm_mul_ps(e1, simde_mm_shuffle_ps(w, w, 0x00)),
                                                                  simde_mm_mul_ps(e2, simde_mm_shuffle_ps(w, w, 0xAA))),
                                                  r);
            const simde__m128 t = simde_mm_mul_ps(simde_mm_sub_ps(simde_mm_mul_ps(e1, simde_mm_shuffle_ps(w, w, 0x55)),
                                                                  simde_mm_mul_ps(e2, simde_mm_shuffle_ps(w, w, 0xFF))),
                                                  r);
            if (mayOverflow && !AllFinite3(s, t)) continue;
            // Per corner, u then v: each sum still takes its faces in face order.
            for (int corner : {tri.a, tri.b, tri.c}) {
                if (!owned(corner)) continue;
                Directions& d = sum[corner];
                simde_mm_store_ps(d.u, simde_mm_add_ps(simde_mm_load_ps(d.u), s));
                simde_mm_store_ps(d.v, simde_mm_add_ps(simde_mm_load_ps(d.v), t));
            }
        }
        if (wide) i = kernels.orthogonalise(normals, sum, out, from, to, vertexCount_, WriteFallback);
    }

    // Each tangent: the direction made perpendicular to the unit normal, with the side of the
    // other direction in w; the fallback where no direction is usable. What the eight-lane
    // kernel left, four and then one at a time.
    for (; i + 4 <= to; i += 4) {
        simde__m128 nx = Load3(normals[i]), ny = Load3(normals[i + 1]), nz = Load3(normals[i + 2]),
                    nw = Load3(normals[i + 3]);
        SIMDE_MM_TRANSPOSE4_PS(nx, ny, nz, nw);
        simde__m128 ux = simde_mm_load_ps(sum[i].u), uy = simde_mm_load_ps(sum[i + 1].u),
                    uz = simde_mm_load_ps(sum[i + 2].u), uw = simde_mm_load_ps(sum[i + 3].u);
        SIMDE_MM_TRANSPOSE4_PS(ux, uy, uz, uw);
        simde__m128 vx = simde_mm_load_ps(sum[i].v), vy = simde_mm_load_ps(sum[i + 1].v),
                    vz = simde_mm_load_ps(sum[i + 2].v), vw = simde_mm_load_ps(sum[i + 3].v);
        SIMDE_MM_TRANSPOSE4_PS(vx, vy, vz, vw);

        Lanes<4> l;
        l.nx = reinterpret_cast<Lanes<4>::F>(nx), l.ny = reinterpret_cast<Lanes<4>::F>(ny),
        l.nz = reinterpret_cast<Lanes<4>::F>(nz);
        l.ux = reinterpret_cast<Lanes<4>::F>(ux), l.uy = reinterpret_cast<Lanes<4>::F>(uy),
        l.uz = reinterpret_cast<Lanes<4>::F>(uz);
        l.vx = reinterpret_cast<Lanes<4>::F>(vx), l.vy = reinterpret_cast<Lanes<4>::F>(vy),
        l.vz = reinterpret_cast<Lanes<4>::F>(vz);
        OrthogonaliseLanes(l);
        simde__m128 tx = reinterpret_cast<simde__m128>(l.tx), ty = reinterpret_cast<simde__m128>(l.ty),
                    tz = reinterpret_cast<simde__m128>(l.tz), tw = reinterpret_cast<simde__m128>(l.tw);
        const simde__m128 usable = reinterpret_cast<simde__m128>(l.usable);
        SIMDE_MM_TRANSPOSE4_PS(tx, ty, tz, tw);
        simde_mm_storeu_ps(&out[i].x, tx);
        simde_mm_storeu_ps(&out[i + 1].x, ty);
        simde_mm_storeu_ps(&out[i + 2].x, tz);
        simde_mm_storeu_ps(&out[i + 3].x, tw);
        const int good = simde_mm_movemask_ps(usable);
        if (good != 0xF) {
            for (int k = 0; k < 4; ++k) {
                if (!(good & (1 << k))) {
                    out[i + static_cast<std::size_t>(k)] =
                        Vector4(FallbackTangent(UnitNormal(normals[i + static_cast<std::size_t>(k)])), 1.0f);
                }
            }
        }
    }
    for (; i < to; ++i) {
        const Vector3 ui(sum[i].u[0], sum[i].u[1], sum[i].u[2]);
        const Vector3 vi(sum[i].v[0], sum[i].v[1], sum[i].v[2]);
        if (!Orthogonalise(normals[i], ui, vi, out[i])) out[i] = Vector4(FallbackTangent(UnitNormal(normals[i])), 1.0f);
    }
}
