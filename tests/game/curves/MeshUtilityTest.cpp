/*
 * Checks how MeshUtility::Update fills a result mesh from a source mesh plus optional triangles,
 * positions and normals, and how GetReversedTriangles flips triangles. Two builders supply the
 * sources: a small mesh with two sub-meshes for the copying rules, and a bumpy grid for the
 * tangents. The solver test keeps one result and one solver through a chain of changes, so the
 * outcome of one update is the starting point of the next. The other tests make short calls on a
 * result of their own and read its lists, sub-meshes, bounds or error text.
 */
#include "curves/MeshUtility.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using engine::Mesh;
using engine::SubMeshDescriptor;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

namespace {

// Four vertices, two triangles in two sub-meshes.
Mesh TwoPartMesh() {
    Mesh mesh;
    mesh.name = "Source";
    mesh.SetVertices(std::vector<Vector3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    mesh.SetNormals(std::vector<Vector3>(4, Vector3(0, 0, -1)));
    mesh.SetUVs(0, std::vector<Vector2>{{0, 0}, {1, 0}, {0, 1}, {1, 1}});
    // Channel 3 is filled while 1 and 2 stay empty, so a test can tell a copy of each channel from
    // a copy of the first one alone.
    mesh.SetUVs(3, std::vector<Vector2>(4, Vector2(0.5f)));
    const std::vector<int> indices{0, 2, 1, 1, 2, 3};
    // Each pair is a start and a count in the index list: {0, 3} covers 0 2 1 and {3, 3} covers 1
    // 2 3.
    const std::vector<SubMeshDescriptor> parts{{0, 3}, {3, 3}};
    mesh.SetIndexBuffer(std::span<const int>(indices), parts);
    // The flags and the index format are given values here so that the copying test can read both
    // back from the result.
    mesh.objectFlags = 5;
    mesh.SetIndexFormat(engine::IndexFormat::UInt32);
    return mesh;
}

// A bumpy 6 x 6 grid with texture coordinates, in one sub-mesh.
Mesh GridMesh() {
    Mesh mesh;
    std::vector<Vector3> positions, normals;
    std::vector<Vector2> uv;
    for (int j = 0; j < 6; ++j) {
        for (int i = 0; i < 6; ++i) {
            // The height steps through 0, 0.1 and 0.2: at i = 2, j = 1 it is 0.2, at i = 3, j = 1
            // it is 0 again. Row and column 0 stay flat.
            positions.emplace_back(static_cast<float>(i), 0.1f * static_cast<float>((i * j) % 3), static_cast<float>(j));
            normals.emplace_back(0, 1, 0);
            uv.emplace_back(0.2f * static_cast<float>(i), 0.2f * static_cast<float>(j));
        }
    }
    std::vector<int> triangles;
    for (int j = 0; j + 1 < 6; ++j) {
        for (int i = 0; i + 1 < 6; ++i) {
            const int a = j * 6 + i;
            // Both triangles of a cell share the edge from a + 6 to a + 1. For a = 0 they are 0 6
            // 1 and 1 6 7, and the 25 cells give 150 indices.
            triangles.insert(triangles.end(), {a, a + 6, a + 1, a + 1, a + 6, a + 7});
        }
    }
    mesh.SetVertices(std::move(positions));
    mesh.SetNormals(std::move(normals));
    mesh.SetUVs(0, std::move(uv));
    mesh.SetTriangles(std::move(triangles));
    return mesh;
}

}  // namespace

TEST(MeshUtilityTest, AKeptTangentSolverFollowsEveryChange) {
    // Between updates through one solver, whatever changed (only the positions, as every frame,
    // or the source, the given triangles or the result behind the solver's back), the tangents
    // and bounds are bit for bit the mesh's own.
    Mesh source = GridMesh();
    Mesh result;
    TangentSolver solver;
    std::mt19937 random(9);
    std::uniform_real_distribution<float> jitter(-0.2f, 0.2f);
    std::vector<int> reversed = MeshUtility::GetReversedTriangles(source);
    // Null tells Update to use the source's own triangles. The steps change this pointer through
    // their reference capture, so each call sees the value its step left behind.
    const std::vector<int>* triangles = nullptr;
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    // The order matters because the changes add up: the reversed triangles stay in force through
    // the two steps that disturb the result, until the last step sets the pointer back to null.
    const std::vector<Step> steps{
        {"first update", [] {}},
        {"new positions only", [] {}},
        {"new source texture coordinates",
         [&] {
             std::vector<Vector2> uv = source.uv(0);
             // The new vector is built from the old t before the assignment, so the swap loses
             // nothing: (0.2, 0.4) becomes (0.4, 0.3).
             for (Vector2& t : uv) t = Vector2(t.y, t.x * 1.5f);
             source.SetUVs(0, std::move(uv));
         }},
        {"triangles given, turned around", [&] { triangles = &reversed; }},
        {"result's triangles changed", [&] { result.SetTriangles(std::vector<int>{0, 1, 2}); }},
        {"result's texture coordinates changed",
         [&] { result.SetUVs(0, std::vector<Vector2>(static_cast<std::size_t>(result.vertexCount()), Vector2(0.3f))); }},
        {"source's own triangles again", [&] { triangles = nullptr; }},
    };
    for (const Step& step : steps) {
        step.change();
        std::vector<Vector3> positions = source.vertices();
        // The jitter is added to a fresh copy of the source's positions, so it doesn't pile up: a
        // coordinate stays about 0.2 or less from its source value in each round.
        for (Vector3& p : positions) p += Vector3(jitter(random), jitter(random), jitter(random));
        std::vector<Vector3> normals = source.normals();
        // Update gets pointers to lists it may change, so both are made anew for each step and not
        // read after the call.
        MeshUtility::Update(result, source, triangles, &positions, &normals, {}, &solver);

        // The recalculation runs on a copy. Running it on the result would overwrite the very
        // values under test and what the next step's update finds there.
        Mesh expected = result;
        expected.RecalculateBounds();
        expected.RecalculateTangents();
        // A fatal check, because the loop below indexes both lists by the expected size.
        ASSERT_EQ(result.tangents().size(), expected.tangents().size()) << step.what;
        for (std::size_t i = 0; i < expected.tangents().size(); ++i) {
            EXPECT_TRUE(result.tangents()[i] == expected.tangents()[i]) << step.what << " vertex " << i;
        }
        EXPECT_EQ(result.bounds().center, expected.bounds().center) << step.what;
        EXPECT_EQ(result.bounds().extents, expected.bounds().extents) << step.what;
        // After the step that fills the result's coordinates with 0.3, this holds only if the
        // update has written the source's coordinates again.
        EXPECT_EQ(result.uv(0), source.uv(0)) << step.what;
        EXPECT_EQ(result.triangles(), triangles ? *triangles : source.triangles()) << step.what;
    }
}

TEST(MeshUtilityTest, ReversedTrianglesSwapTheFirstTwoOfEveryWholeTriangle) {
    Mesh mesh;
    mesh.SetVertices(std::vector<Vector3>(4, Vector3(0)));
    mesh.SetTriangles(std::vector<int>{0, 1, 2, 1, 3, 2});
    // Exchanging two corners turns the winding round: 0 1 2 becomes 1 0 2, and 1 3 2 becomes 3 1
    // 2.
    EXPECT_EQ(MeshUtility::GetReversedTriangles(mesh), (std::vector<int>{1, 0, 2, 3, 1, 2}));
}

TEST(MeshUtilityTest, UpdateTakesWhatIsNotGivenFromTheSource) {
    const Mesh source = TwoPartMesh();
    Mesh result;
    // Leftovers of a bigger earlier fill must not stop the vertex count from changing.
    result.SetVertices(std::vector<Vector3>(9, Vector3(7)));
    // Indices 6, 7 and 8 fit the nine old vertices but not the four new ones, so old triangles and
    // new vertices can't stand together.
    result.SetTriangles(std::vector<int>{6, 7, 8});

    std::vector<Vector3> bent{{0, 0, 5}, {0, 0, 6}, {0, 1, 5}, {0, 1, 6}};
    // Copied before the call, since Update takes a pointer to a list it may change.
    const std::vector<Vector3> expected = bent;
    MeshUtility::Update(result, source, nullptr, &bent, nullptr);

    EXPECT_EQ(result.vertices(), expected);
    EXPECT_EQ(result.normals(), source.normals());
    EXPECT_EQ(result.uv(0), source.uv(0));
    EXPECT_EQ(result.uv(3), source.uv(3));
    EXPECT_TRUE(result.uv(1).empty());
    EXPECT_EQ(result.objectFlags, 5);
    EXPECT_EQ(result.indexFormat(), engine::IndexFormat::UInt32);
    ASSERT_EQ(result.subMeshCount(), 2);
    EXPECT_EQ(result.GetTriangles(0), (std::vector<int>{0, 2, 1}));
    EXPECT_EQ(result.GetTriangles(1), (std::vector<int>{1, 2, 3}));
    // The bent positions have x = 0 throughout and z from 5 to 6, while the source reaches x = 1
    // at z = 0. Bounds taken from the source would fail here.
    EXPECT_EQ(result.bounds().min(), Vector3(0, 0, 5));
    EXPECT_EQ(result.bounds().max(), Vector3(0, 1, 6));
    // The source is never given tangents, so these four have to be worked out for the result.
    EXPECT_EQ(result.tangents().size(), 4u);
}

TEST(MeshUtilityTest, GivenTrianglesAreSplitByTheSourcesSubMeshRanges) {
    const Mesh source = TwoPartMesh();
    Mesh result;
    // The source's 0 2 1 and 1 2 3 with their first two corners exchanged. The list carries no
    // ranges of its own; the source's {0, 3} and {3, 3} cut it.
    const std::vector<int> reversed{2, 0, 1, 2, 1, 3};
    MeshUtility::Update(result, source, &reversed, nullptr, nullptr);
    EXPECT_EQ(result.GetTriangles(0), (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(result.GetTriangles(1), (std::vector<int>{2, 1, 3}));

    // The same layout again leaves the triangles as they are; a new one replaces them.
    MeshUtility::Update(result, source, &reversed, nullptr, nullptr);
    EXPECT_EQ(result.GetTriangles(1), (std::vector<int>{2, 1, 3}));
    MeshUtility::Update(result, source, nullptr, nullptr, nullptr);
    EXPECT_EQ(result.GetTriangles(1), (std::vector<int>{1, 2, 3}));
}

TEST(MeshUtilityTest, ListsThatDoNotFitAreAClearError) {
    const Mesh source = TwoPartMesh();
    Mesh result;
    result.name = "Generated by MeshBender";
    std::vector<Vector3> positions(4, Vector3(0));
    std::vector<Vector3> tooFewNormals(3, Vector3(0, 1, 0));
    try {
        MeshUtility::Update(result, source, nullptr, &positions, &tooFewNormals);
        // Reached only when Update accepts three normals for four positions. The try block is
        // there because the message is compared too, not just the type.
        FAIL() << "no error";
    } catch (const std::invalid_argument& e) {
        // The text names the result, not the source, whose name is "Source".
        EXPECT_STREQ(e.what(), "Mesh \"Generated by MeshBender\" refused the normals for its 4 vertices");
    }
}
