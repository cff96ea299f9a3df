#include "curves/TangentSolver.h"

#include <gtest/gtest.h>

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

}  // namespace

TEST(TangentSolverTest, GivesTheMeshsOwnTangentsBitForBit) {
    const std::vector<Shape> shapes{
        {"ordinary", 203, 2.0f, true, false},
        {"degenerate faces and zero normals", 101, 1.0f, true, true},
        {"coordinates large enough to overflow a face", 50, 3e37f, true, false},
        {"no texture coordinates", 30, 1.0f, false, false},
        {"fewer vertices than one block", 3, 1.0f, true, false},
    };
    for (const Shape& shape : shapes) {
        TangentSolver solver;
        for (unsigned frame = 0; frame < 3; ++frame) {
            // Same faces and texture coordinates every frame, new positions and normals.
            Mesh mesh = RandomMesh(shape, 1);
            const Mesh moved = RandomMesh(shape, 100 + frame);
            mesh.SetVertices(std::span<const Vector3>(moved.vertices()));
            mesh.SetNormals(std::span<const Vector3>(moved.normals()));
            Mesh expected = mesh;
            expected.RecalculateTangents();
            solver.Recalculate(mesh);
            ExpectSameTangents(mesh, expected, std::string(shape.what) + " frame " + std::to_string(frame));
        }
    }
}

TEST(TangentSolverTest, NoticesNewFacesOrTextureCoordinates) {
    const Shape shape{"ordinary", 40, 1.0f, true, false};
    TangentSolver solver;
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
}
