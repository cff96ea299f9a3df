#include "curves/TangentSolver.h"
#include "curves/WideKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

using engine::Mesh;
using engine::SubMeshDescriptor;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

namespace {

struct Shape {
    const char* what;
    int vertices;
    float scale;          // size of the coordinates
    bool withUV;
    bool someDegenerate;  // repeated texture coordinates and zero normals
    bool oneFar = false;  // the first vertex near the largest float, so that only its faces overflow
};

// Random faces over random vertices, in two sub-meshes.
Mesh RandomMesh(const Shape& shape, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<Vector3> positions, normals;
    std::vector<Vector2> uv;
    for (int i = 0; i < shape.vertices; ++i) {
        positions.emplace_back(shape.scale * unit(random), shape.scale * unit(random), shape.scale * unit(random));
        const bool flat = shape.someDegenerate && i % 5 == 0;
        normals.push_back(flat ? Vector3(0) : Vector3(unit(random), unit(random), unit(random)));
        uv.push_back(flat ? Vector2(0.5f) : Vector2(unit(random), unit(random)));
    }
    if (shape.oneFar) positions[0] = Vector3(3.3e38f, -3.3e38f, 1.0f);
    std::vector<int> indices;
    std::uniform_int_distribution<int> pick(0, shape.vertices - 1);
    for (int i = 0; i < 3 * shape.vertices; ++i) indices.push_back(pick(random));
    Mesh mesh;
    mesh.SetVertices(std::move(positions));
    mesh.SetNormals(std::move(normals));
    if (shape.withUV) mesh.SetUVs(0, std::move(uv));
    const int half = (static_cast<int>(indices.size()) / 6) * 3;
    const std::vector<SubMeshDescriptor> parts{{0, half}, {half, static_cast<int>(indices.size()) - half}};
    mesh.SetIndexBuffer(std::span<const int>(indices), parts);
    return mesh;
}

void ExpectSameTangents(const Mesh& actual, const Mesh& expected, const std::string& what) {
    ASSERT_EQ(actual.tangents().size(), expected.tangents().size()) << what;
    for (std::size_t i = 0; i < expected.tangents().size(); ++i) {
        const Vector4 a = actual.tangents()[i];
        const Vector4 e = expected.tangents()[i];
        EXPECT_TRUE(a == e) << what << " vertex " << i << ": (" << a.x << ", " << a.y << ", " << a.z << ", " << a.w
                            << ") instead of (" << e.x << ", " << e.y << ", " << e.z << ", " << e.w << ")";
    }
}

// A bent sheet of quads, each split into two faces listed one after the other (so that they are
// taken as pairs), and a fan around an extra last vertex: a last vertex used by faces, and lone
// faces between the pairs.
Mesh GridMesh(unsigned seed) {
    constexpr int kColumns = 13, kRows = 9;
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> jitter(-0.05f, 0.05f);
    std::vector<Vector3> positions, normals;
    std::vector<Vector2> uv;
    for (int j = 0; j < kRows; ++j) {
        for (int i = 0; i < kColumns; ++i) {
            const float x = static_cast<float>(i) * 0.3f + jitter(random);
            const float z = static_cast<float>(j) * 0.2f + jitter(random);
            positions.emplace_back(x + 20.0f, std::sin(x) * 0.5f + 7.0f, z - 3.0f);
            normals.emplace_back(-std::cos(x) * 0.5f + jitter(random), 1.0f, jitter(random));
            uv.emplace_back(static_cast<float>(i) / kColumns, static_cast<float>(j) / kRows);
        }
    }
    std::vector<int> indices;
    for (int j = 0; j + 1 < kRows; ++j) {
        for (int i = 0; i + 1 < kColumns; ++i) {
            const int a = j * kColumns + i;
            indices.insert(indices.end(), {a, a + kColumns, a + 1, a + 1, a + kColumns, a + kColumns + 1});
        }
    }
    const int centre = kRows * kColumns;
    positions.emplace_back(20.0f, 9.0f, -3.0f);
    normals.emplace_back(0.0f, 1.0f, 0.0f);
    uv.emplace_back(0.5f, 0.5f);
    for (int i = 0; i + 1 < kColumns; ++i) indices.insert(indices.end(), {centre, i + 1, i});
    Mesh mesh;
    mesh.SetVertices(std::move(positions));
    mesh.SetNormals(std::move(normals));
    mesh.SetUVs(0, std::move(uv));
    mesh.SetTriangles(std::span<const int>(indices));
    return mesh;
}

// Runs `check(path, share)` on each vector path this machine has, with the work done alone and
// shared out among teams in parts of very few vertices, so that many faces straddle two or three
// parts. `share` gives a solver the path's team.
template <typename Check>
void OnEachPath(Check check) {
    static engine::WorkTeam two(2), five(5);
    struct Sharing {
        const char* what;
        engine::WorkTeam* team;
        std::size_t verticesPerPart;
        bool shared = true;
    };
    const Sharing sharings[] = {{"alone", nullptr, 0},
                                {"two threads, parts of 1+", &two, 1},
                                {"five threads, parts of 7+", &five, 7},
                                {"five threads' parts of 7+ taken on the caller", &five, 7, false}};
    // Eight lanes built for the processor's widest instruction set (where that is wider than the
    // compiler's target), eight lanes built for the target, four lanes.
    struct Path {
        const char* what;
        bool wide, native;
    };
    const Path paths[] = {{"eight lanes, native, ", true, true},
                          {"eight lanes, portable, ", true, false},
                          {"four lanes, ", false, false}};
    for (const Path& path : paths) {
        if (path.native && !wide::Avx2Kernels()) continue;
        TangentSolver::AllowWideVectors(path.wide);
        wide::AllowNativeKernels(path.native);
        for (const Sharing& sharing : sharings) {
            auto share = [&sharing](TangentSolver& solver) {
                solver.SetTeam(sharing.team, sharing.verticesPerPart);
                solver.SetShared(sharing.shared);
            };
            check(std::string(path.what) + sharing.what + ": ", share);
        }
    }
    TangentSolver::AllowWideVectors(true);
    wide::AllowNativeKernels(true);
}

}  // namespace

TEST(TangentSolverTest, PairedFacesOfASheetGiveTheMeshsOwnTangentsBitForBit) {
    OnEachPath([](const std::string& path, auto share) {
        TangentSolver solver;
        share(solver);
        for (unsigned frame = 0; frame < 3; ++frame) {
            Mesh mesh = GridMesh(1);
            const Mesh moved = GridMesh(10 + frame);
            mesh.SetVertices(std::span<const Vector3>(moved.vertices()));
            mesh.SetNormals(std::span<const Vector3>(moved.normals()));
            Mesh expected = mesh;
            expected.RecalculateTangents();
            solver.Recalculate(mesh);
            ExpectSameTangents(mesh, expected, path + "frame " + std::to_string(frame));
        }
    });
}

TEST(TangentSolverTest, GivesTheMeshsOwnTangentsBitForBit) {
    const std::vector<Shape> shapes{
        {"ordinary", 203, 2.0f, true, false},
        {"degenerate faces and zero normals", 101, 1.0f, true, true},
        {"coordinates large enough to overflow a face", 50, 3e37f, true, false},
        {"one vertex whose faces overflow", 60, 1.0f, true, false, true},
        {"no texture coordinates", 30, 1.0f, false, false},
        {"fewer vertices than one block", 3, 1.0f, true, false},
    };
    // Three callers: one that knows nothing of the coordinates, one that knows how large they get
    // (as the mesh update's bounds pass does) and one that only knows some is not a number; and
    // the second again, leaving the tangents to be worked out when read.
    enum Bound { kNone, kLargest, kNotANumber, kLargestWhenRead };
    OnEachPath([&](const std::string& path, auto share) {
        for (const Shape& shape : shapes) {
            for (const Bound bound : {kNone, kLargest, kNotANumber, kLargestWhenRead}) {
                TangentSolver solver;
                share(solver);
                for (unsigned frame = 0; frame < 3; ++frame) {
                    // Same faces and texture coordinates every frame, new positions and normals.
                    Mesh mesh = RandomMesh(shape, 1);
                    const Mesh moved = RandomMesh(shape, 100 + frame);
                    mesh.SetVertices(std::span<const Vector3>(moved.vertices()));
                    mesh.SetNormals(std::span<const Vector3>(moved.normals()));
                    Mesh expected = mesh;
                    expected.RecalculateTangents();
                    float largest = 0.0f;
                    for (const Vector3& p : mesh.vertices()) {
                        largest = std::max({largest, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
                    }
                    if (bound == kNone) solver.Recalculate(mesh);
                    if (bound == kLargest) solver.Recalculate(mesh, false, largest);
                    if (bound == kNotANumber) solver.Recalculate(mesh, false, std::numeric_limits<float>::infinity());
                    if (bound == kLargestWhenRead) {
                        solver.Defer(mesh, false, largest);
                        EXPECT_TRUE(mesh.tangentsPending());
                    }
                    ExpectSameTangents(mesh, expected,
                                       path + shape.what + " bound " + std::to_string(bound) + " frame " +
                                           std::to_string(frame));
                }
            }
        }
    });
}

// Tangents left pending are those of the mesh when they are read, whatever became of the
// solver or the mesh in between.
TEST(TangentSolverTest, PendingTangentsAreThoseOfTheMeshWhenRead) {
    const Shape shape{"ordinary", 90, 1.0f, true, false};
    engine::WorkTeam team(3);
    auto expectOwn = [](const Mesh& mesh, const std::string& what) {
        Mesh expected = mesh;
        expected.RecalculateTangents();
        ExpectSameTangents(mesh, expected, what);
    };
    auto deferred = [&](TangentSolver& solver, Mesh& mesh) {
        solver.SetTeam(&team, 8);
        solver.Defer(mesh, false, std::numeric_limits<float>::infinity());
        ASSERT_TRUE(mesh.tangentsPending());
    };

    {
        TangentSolver solver;
        Mesh mesh = RandomMesh(shape, 1);
        deferred(solver, mesh);
        mesh.SetVertices(std::span<const Vector3>(RandomMesh(shape, 2).vertices()));
        expectOwn(mesh, "moved after the deferral");
        EXPECT_FALSE(mesh.tangentsPending());
    }
    {
        Mesh mesh = RandomMesh(shape, 3);
        {
            TangentSolver solver;
            deferred(solver, mesh);
        }
        expectOwn(mesh, "read after the solver went");
    }
    {
        TangentSolver solver;
        Mesh mesh = RandomMesh(shape, 4);
        deferred(solver, mesh);
        Mesh other = RandomMesh(shape, 5);
        solver.Recalculate(other);
        expectOwn(mesh, "read after the solver moved on to another mesh");
        expectOwn(other, "that other mesh");
    }
    {
        TangentSolver solver;
        Mesh mesh = RandomMesh(shape, 6);
        deferred(solver, mesh);
        Mesh copy = mesh;
        copy.SetNormals(std::span<const Vector3>(RandomMesh(shape, 7).normals()));
        expectOwn(copy, "a copy, changed");
        expectOwn(mesh, "the mesh it was copied from");
    }
    {
        // Over several frames the version the next update sees is the one the deferral left:
        // reading the tangents is no change of the mesh.
        TangentSolver solver;
        Mesh mesh = RandomMesh(shape, 8);
        for (unsigned frame = 0; frame < 3; ++frame) {
            mesh.SetVertices(std::span<const Vector3>(RandomMesh(shape, 20 + frame).vertices()));
            solver.Defer(mesh, frame > 0, std::numeric_limits<float>::infinity());
            const std::uint64_t version = mesh.version();
            EXPECT_TRUE(solver.Untouched(mesh));
            if (frame != 1) expectOwn(mesh, "frame " + std::to_string(frame));
            EXPECT_EQ(version, mesh.version());
            EXPECT_TRUE(solver.Untouched(mesh));
        }
    }
}

TEST(TangentSolverTest, NoticesNewFacesOrTextureCoordinates) {
    const Shape shape{"ordinary", 40, 1.0f, true, false};
    TangentSolver solver;
    engine::WorkTeam team(3);
    solver.SetTeam(&team, 5);
    Mesh mesh = RandomMesh(shape, 1);
    solver.Recalculate(mesh);

    Mesh other = RandomMesh(shape, 2);
    Mesh expected = other;
    expected.RecalculateTangents();
    solver.Recalculate(other);
    ExpectSameTangents(other, expected, "new faces");

    other.SetUVs(0, std::span<const Vector2>(mesh.uv(0)));
    expected = other;
    expected.RecalculateTangents();
    solver.Recalculate(other);
    ExpectSameTangents(other, expected, "new texture coordinates");

    // A different team, or none, shares the same faces out anew.
    for (engine::WorkTeam* next : {static_cast<engine::WorkTeam*>(nullptr), &team}) {
        solver.SetTeam(next, 13);
        other.SetVertices(std::span<const Vector3>(RandomMesh(shape, 3).vertices()));
        expected = other;
        expected.RecalculateTangents();
        solver.Recalculate(other, true);
        ExpectSameTangents(other, expected, next ? "shared again" : "alone again");
    }
}
