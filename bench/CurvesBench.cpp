// Bending the contortionist is the game's hottest path: it runs every frame while a bent
// section is played. These benchmarks compare the production fill with a literal rendering of
// the straightforward algorithm and with the least any fill must do (copying the attributes).
// A fill leaves its tangents to be worked out when they are read; BM_BendFillOnceTangentsRead reads
// them after every fill. Read them as ratios of one run: BM_BendFillOnceReference /
// BM_BendFillOnceTangentsRead (at least 8), BM_BendFillOnce / BM_BendCopyFloor and
// BM_BendFillOnceTangentsRead / BM_BendCopyFloorWithTangents; BM_SplineSampleAtDistanceWalk / BM_SplineSampleAtDistance;
// BM_MeshRecalculateTangents / BM_TangentSolver (the fill's tangent part against the mesh's own).
// The production fill shares its work among the default team's threads, so the fills are timed
// by the wall clock; BM_BendFillOnceTeam shows the same fill alone (1) and with 2 or 8 threads.
// The default team is sized from the cores the process may use, so pin the run to see a phone's
// few cores, one run per pinning, and read BM_BendFillOnce / BM_BendCopyFloor in each:
//   taskset -c 0,1 contort_bench --benchmark_filter='BM_BendFillOnce|BM_BendCopyFloor' --benchmark_repetitions=5
//                                      (two cores: the aim is at most 4)
//   taskset -c 0 contort_bench ...     (one core: the aim is at most 6)
// The ratio block gives that pair the aim for the cores the run may use. On a machine that other work keeps
// busy, a pinned core is shared with it: read BM_BendFillOnceTeam/1 beside BM_BendFillOnce (the
// default team) in the same run to see whether sharing still pays there.
// On one core BM_BendFillOnce and BM_BendFillOnceTeam/1 do the same work (the team is the caller
// alone); process_cpu_us beside the wall-clock time shows what the team's threads cost in all.

#include "curves/CubicBezierCurve.h"
#include "curves/MeshBender.h"
#include "curves/MeshUtility.h"
#include "curves/SourceMesh.h"
#include "curves/Spline.h"
#include "curves/TangentSolver.h"
#include "engine/async/WorkTeam.h"
#include "engine/core/Math.h"
#include "engine/core/Scene.h"
#include "engine/render/Mesh.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using engine::Mesh;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;
namespace Math = engine::Math;

namespace {

constexpr int kRings = 300;         // distinct x values
constexpr int kRingVertices = 66;   // 300 rings of 66 ...
constexpr int kCapVertices = 100;   // ... and two caps of 100: 20,000 vertices
constexpr float kSourceLength = 12.0f;

// A body-like tube along x: rings whose radius varies, closed by a fan at each end, the caps'
// vertices sharing the x of the end rings.
std::shared_ptr<Mesh> TubeMesh() {
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<Vector2> uv;
    std::vector<int> triangles;
    const float pi = 3.14159265f;
    for (int j = 0; j < kRings; ++j) {
        const float x = kSourceLength * static_cast<float>(j) / static_cast<float>(kRings - 1);
        const float radius = 0.3f + 0.1f * std::sin(x);
        for (int k = 0; k < kRingVertices; ++k) {
            const float a = 2.0f * pi * static_cast<float>(k) / static_cast<float>(kRingVertices);
            positions.emplace_back(x, radius * std::cos(a), radius * std::sin(a));
            normals.emplace_back(0.0f, std::cos(a), std::sin(a));
            uv.emplace_back(x / kSourceLength, static_cast<float>(k) / static_cast<float>(kRingVertices));
        }
    }
    for (int j = 0; j + 1 < kRings; ++j) {
        for (int k = 0; k < kRingVertices; ++k) {
            const int a = j * kRingVertices + k;
            const int b = j * kRingVertices + (k + 1) % kRingVertices;
            triangles.insert(triangles.end(), {a, a + kRingVertices, b, b, a + kRingVertices, b + kRingVertices});
        }
    }
    for (int cap = 0; cap < 2; ++cap) {
        const float x = cap == 0 ? 0.0f : kSourceLength;
        const float radius = 0.3f + 0.1f * std::sin(x);
        const int centre = static_cast<int>(positions.size());
        positions.emplace_back(x, 0.0f, 0.0f);
        normals.emplace_back(cap == 0 ? -1.0f : 1.0f, 0.0f, 0.0f);
        uv.emplace_back(0.5f, 0.5f);
        for (int k = 0; k < kCapVertices - 1; ++k) {
            const float a = 2.0f * pi * static_cast<float>(k) / static_cast<float>(kCapVertices - 1);
            positions.emplace_back(x, radius * std::cos(a), radius * std::sin(a));
            normals.emplace_back(cap == 0 ? -1.0f : 1.0f, 0.0f, 0.0f);
            uv.emplace_back(0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a));
        }
        for (int k = 0; k < kCapVertices - 1; ++k) {
            const int rim = centre + 1 + k;
            const int next = centre + 1 + (k + 1) % (kCapVertices - 1);
            if (cap == 0) {
                triangles.insert(triangles.end(), {centre, next, rim});
            } else {
                triangles.insert(triangles.end(), {centre, rim, next});
            }
        }
    }
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "Body";
    mesh->SetVertices(std::move(positions));
    mesh->SetNormals(std::move(normals));
    mesh->SetUVs(0, std::move(uv));
    mesh->SetTriangles(std::move(triangles));
    return mesh;
}

std::shared_ptr<SplineNode> Node(Vector3 position, Vector3 direction) {
    return std::make_shared<SplineNode>(position, direction);
}

// A bent section's curve: three curves with roll and a varying cross-section.
std::vector<std::shared_ptr<SplineNode>> ThreeCurveNodes() {
    std::vector<std::shared_ptr<SplineNode>> nodes{
        Node(Vector3(0, 0, 0), Vector3(3, 1, 3)), Node(Vector3(6, 2, 10), Vector3(9, 2, 12)),
        Node(Vector3(4, -1, 20), Vector3(2, -2, 23)), Node(Vector3(-2, 0, 30), Vector3(-4, 1, 32))};
    nodes[1]->SetRoll(25.0f);
    nodes[2]->SetScale(Vector2(1.3f, 0.8f));
    nodes[3]->SetUp(Vector3(0.2f, 1.0f, 0.0f));
    return nodes;
}

SourceMesh PreparedSource(const std::shared_ptr<Mesh>& mesh) {
    const Quaternion rotation = Math::Euler(0.0f, 0.0f, 0.0f);
    const Vector3 scale(1.0f, 1.0f, 1.0f);
    SourceMesh source = SourceMesh::Build(mesh).Rotate(rotation).Scale(scale);
    auto data = SourceMesh::ThreadInit(mesh->vertices(), mesh->normals(), rotation, scale, Vector3(0), {});
    source.OnInitComplete(data.minX, data.length, std::move(data.vertices));
    return source;
}

// The interval start of successive frames, as the contortion slides it.
float FrameStart(std::int64_t frame) { return 2.0f + 0.01f * static_cast<float>(frame % 500); }

struct BendScene {
    engine::Scene scene;
    Spline* spline = nullptr;
    MeshBender* bender = nullptr;
    std::shared_ptr<Mesh> mesh = TubeMesh();
    SourceMesh source = PreparedSource(mesh);

    BendScene() {
        auto owned = std::make_unique<Spline>();
        owned->nodes = ThreeCurveNodes();
        spline = &static_cast<Spline&>(scene.CreateObject("Contortion").AddComponent(std::move(owned)));
        bender = &scene.CreateObject("Generated").AddComponent<MeshBender>();
        bender->SetSource(source);
        bender->SetMode(FillingMode::Once);
    }
};

// The CPU time of every thread of the process so far (seconds).
double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// One fill a frame, the contortion sliding along. The counter process_cpu_us is the CPU time of
// all the process's threads per fill (microseconds): a team's workers that spin while they wait
// show there, beside the wall-clock time.
void FillFrames(benchmark::State& state, BendScene& s) {
    std::int64_t frame = 0;
    const double cpuBefore = ProcessCpuSeconds();
    for (auto _ : state) {
        s.bender->SetInterval(s.spline, FrameStart(frame++));
        s.bender->Compute();
        benchmark::DoNotOptimize(s.bender->result()->vertices().data());
    }
    const double cpu = ProcessCpuSeconds() - cpuBefore;
    state.SetItemsProcessed(state.iterations() * s.mesh->vertexCount());
    const auto fills = std::max<benchmark::IterationCount>(state.iterations(), 1);
    state.counters["process_cpu_us"] = 1e6 * cpu / static_cast<double>(fills);
}

// The production fill, its work shared by the default team (whose threads watch for the next
// job as briefly as they do between a fill's shared steps) or done alone, fill by fill, whichever
// has lately been faster; timed by the wall clock.
void BM_BendFillOnce(benchmark::State& state) {
    BendScene s;
    FillFrames(state, s);
}
BENCHMARK(BM_BendFillOnce)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same fill on the calling thread alone (argument 1), or shared by a team of that many
// threads on every fill (where the production fill, BM_BendFillOnce, shares or goes alone fill by
// fill, whichever has lately been faster).
void BM_BendFillOnceTeam(benchmark::State& state) {
    BendScene s;
    const auto size = static_cast<unsigned>(state.range(0));
    engine::WorkTeam team(size);
    s.bender->SetTeam(size > 1 ? &team : nullptr, false);
    FillFrames(state, s);
}
BENCHMARK(BM_BendFillOnceTeam)->Unit(benchmark::kMicrosecond)->UseRealTime()->Arg(1)->Arg(2)->Arg(8);

// ---- The straightforward fill, as the curve model defines it ----

CurveSample ReferenceCurveSample(const CubicBezierCurve& curve, float d) {
    if (d < 0.0f || d > curve.Length()) throw std::invalid_argument("distance outside the curve");
    const std::vector<CurveSample>& samples = curve.Samples();
    CurveSample previous = samples[0];
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const CurveSample& sample = samples[i];
        if (sample.distanceInCurve >= d) {
            const float f = sample == previous ? 0.0f
                                               : (d - previous.distanceInCurve) /
                                                     (sample.distanceInCurve - previous.distanceInCurve);
            return CurveSample::Lerp(previous, sample, f);
        }
        previous = sample;
    }
    throw std::runtime_error("Can't find curve samples.");
}

CurveSample ReferenceSplineSample(const Spline& spline, float d) {
    if (d < 0.0f || d > spline.Length()) throw std::invalid_argument("distance outside the spline");
    for (const auto& curve : spline.GetCurves()) {
        if (d > curve->Length() && d < curve->Length() + 0.0001f) d = curve->Length();
        if (d <= curve->Length()) return ReferenceCurveSample(*curve, d);
        d -= curve->Length();
    }
    throw std::runtime_error("Something went wrong with GetSampleAtDistance.");
}

void ReferenceUpdate(Mesh& mesh, const Mesh& source, const std::vector<int>& triangles,
                     const std::vector<Vector3>& vertices, const std::vector<Vector3>& normals) {
    mesh.objectFlags = source.objectFlags;
    mesh.SetIndexFormat(source.indexFormat());
    mesh.ClearTriangles();
    mesh.SetVertices(std::span<const Vector3>(vertices));
    mesh.SetNormals(std::span<const Vector3>(normals));
    for (int c = 0; c < Mesh::kUVChannels; ++c) mesh.SetUVs(c, std::span<const Vector2>(source.uv(c)));
    mesh.SetSubMeshCount(source.subMeshCount());
    mesh.SetTriangles(std::span<const int>(triangles));
    mesh.RecalculateBounds();
    mesh.RecalculateTangents();
}

void ReferenceFillOnce(Mesh& result, const SourceMesh& source, const Spline& spline, float intervalStart) {
    std::map<float, CurveSample> sampleCache;
    std::vector<MeshVertex> bentVertices;
    bentVertices.reserve(source.Vertices()->size());
    for (const MeshVertex& vert : *source.Vertices()) {
        const float distance = vert.position.x - source.MinX();
        CurveSample sample;
        auto found = sampleCache.find(distance);
        if (found != sampleCache.end()) {
            sample = found->second;  // a copy: its orientation is computed again
        } else {
            float distOnSpline = intervalStart + distance;
            if (distOnSpline > spline.Length()) {
                if (spline.isLoop) {
                    while (distOnSpline > spline.Length()) distOnSpline -= spline.Length();
                } else {
                    distOnSpline = spline.Length();
                }
            }
            sample = ReferenceSplineSample(spline, distOnSpline);
            sampleCache[distance] = sample;
        }
        bentVertices.push_back(sample.GetBent(vert));
    }
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    for (const MeshVertex& b : bentVertices) positions.push_back(b.position);
    for (const MeshVertex& b : bentVertices) normals.push_back(b.normal);
    const std::vector<int> triangles = source.Triangles() ? *source.Triangles() : source.Mesh()->triangles();
    ReferenceUpdate(result, *source.Mesh(), triangles, positions, normals);
}

void BM_BendFillOnceReference(benchmark::State& state) {
    BendScene s;
    Mesh result;
    std::int64_t frame = 0;
    for (auto _ : state) {
        ReferenceFillOnce(result, s.source, *s.spline, FrameStart(frame++));
        benchmark::DoNotOptimize(result.vertices().data());
    }
    state.SetItemsProcessed(state.iterations() * s.mesh->vertexCount());
}
BENCHMARK(BM_BendFillOnceReference)->Unit(benchmark::kMicrosecond);

// The least a fill must do: writing its lists into a mesh from copies of one bent frame.
void CopyFloor(benchmark::State& state, bool withTangents) {
    BendScene s;
    s.bender->SetInterval(s.spline, FrameStart(0));
    s.bender->Compute();
    const std::vector<Vector3> positions = s.bender->result()->vertices();
    const std::vector<Vector3> normals = s.bender->result()->normals();
    const std::vector<Vector4> tangents = s.bender->result()->tangents();
    Mesh result;
    for (auto _ : state) {
        result.SetVertices(std::span<const Vector3>(positions));
        result.SetNormals(std::span<const Vector3>(normals));
        if (withTangents) result.SetTangents(std::span<const Vector4>(tangents));
        benchmark::DoNotOptimize(result.vertices().data());
    }
    state.SetItemsProcessed(state.iterations() * s.mesh->vertexCount());
}

// What a fill writes: positions and normals (its tangents are worked out only when read).
void BM_BendCopyFloor(benchmark::State& state) { CopyFloor(state, false); }
BENCHMARK(BM_BendCopyFloor)->Unit(benchmark::kMicrosecond);

// A fill whose tangents are read every frame (a material that needs them), against copying
// all three lists.
void BM_BendFillOnceTangentsRead(benchmark::State& state) {
    BendScene s;
    std::int64_t frame = 0;
    for (auto _ : state) {
        s.bender->SetInterval(s.spline, FrameStart(frame++));
        s.bender->Compute();
        benchmark::DoNotOptimize(s.bender->result()->tangents().data());
    }
    state.SetItemsProcessed(state.iterations() * s.mesh->vertexCount());
}
BENCHMARK(BM_BendFillOnceTangentsRead)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_BendCopyFloorWithTangents(benchmark::State& state) { CopyFloor(state, true); }
BENCHMARK(BM_BendCopyFloorWithTangents)->Unit(benchmark::kMicrosecond);

// ---- The tangent share of a fill: the kept solver against the mesh's own recalculation ----

// The tangents of one bent frame recomputed over and over, alone or shared by `team`.
void SolveTangents(benchmark::State& state, engine::WorkTeam* team) {
    BendScene s;
    s.bender->SetInterval(s.spline, FrameStart(0));
    s.bender->Compute();
    Mesh mesh = *s.bender->result();
    TangentSolver solver;
    solver.SetTeam(team);
    for (auto _ : state) {
        solver.Recalculate(mesh, true);
        benchmark::DoNotOptimize(mesh.tangents().data());
    }
    state.SetItemsProcessed(state.iterations() * mesh.vertexCount());
}

void BM_TangentSolver(benchmark::State& state) { SolveTangents(state, nullptr); }
BENCHMARK(BM_TangentSolver)->Unit(benchmark::kMicrosecond);

// The tangent part shared by a team of the argument's size.
void BM_TangentSolverShared(benchmark::State& state) {
    engine::WorkTeam team(static_cast<unsigned>(state.range(0)));
    SolveTangents(state, &team);
}
BENCHMARK(BM_TangentSolverShared)->Unit(benchmark::kMicrosecond)->UseRealTime()->Arg(2)->Arg(4);

void BM_MeshRecalculateTangents(benchmark::State& state) {
    BendScene s;
    s.bender->SetInterval(s.spline, FrameStart(0));
    s.bender->Compute();
    Mesh mesh = *s.bender->result();
    for (auto _ : state) {
        mesh.RecalculateTangents();
        benchmark::DoNotOptimize(mesh.tangents().data());
    }
    state.SetItemsProcessed(state.iterations() * mesh.vertexCount());
}
BENCHMARK(BM_MeshRecalculateTangents)->Unit(benchmark::kMicrosecond);

// ---- Lookups and preparation ----

struct TenCurveSpline {
    engine::Scene scene;
    Spline* spline = nullptr;
    std::vector<float> distances;

    TenCurveSpline() {
        auto owned = std::make_unique<Spline>();
        for (int i = 0; i <= 10; ++i) {
            const float z = 5.0f * static_cast<float>(i);
            const float x = i % 2 == 0 ? 0.0f : 2.0f;
            owned->nodes.push_back(Node(Vector3(x, 0, z), Vector3(x + 1.0f, 0.5f, z + 2.0f)));
        }
        spline = &static_cast<Spline&>(scene.CreateObject("Spline").AddComponent(std::move(owned)));
        std::mt19937 random(3);
        std::uniform_real_distribution<float> along(0.0f, spline->Length());
        for (int i = 0; i < 4096; ++i) distances.push_back(along(random));
    }
};

void BM_SplineSampleAtDistance(benchmark::State& state) {
    TenCurveSpline s;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.spline->GetSampleAtDistance(s.distances[i++ & 4095]));
    }
}
BENCHMARK(BM_SplineSampleAtDistance);

void BM_SplineSampleAtDistanceWalk(benchmark::State& state) {
    TenCurveSpline s;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReferenceSplineSample(*s.spline, s.distances[i++ & 4095]));
    }
}
BENCHMARK(BM_SplineSampleAtDistanceWalk);

void BM_SourceMeshBuild(benchmark::State& state) {
    const std::shared_ptr<Mesh> mesh = TubeMesh();
    const Quaternion rotation = Math::Euler(0.0f, 90.0f, 0.0f);
    const Vector3 scale(1.0f, 1.2f, -1.0f);
    for (auto _ : state) {
        auto result = SourceMesh::ThreadInit(mesh->vertices(), mesh->normals(), rotation, scale, Vector3(0, 0.5f, 0),
                                             mesh->indexBuffer());
        benchmark::DoNotOptimize(result.vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * mesh->vertexCount());
}
BENCHMARK(BM_SourceMeshBuild)->Unit(benchmark::kMicrosecond);

}  // namespace
