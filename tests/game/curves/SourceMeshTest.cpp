/*
 * Checks how SourceMesh prepares vertices for bending and how its values compare. ThreadInit is
 * called directly with small fixed lists to test the transform, the measured x range and the
 * refusal of unequal lists. The remaining tests chain Build, Translate, Rotate and Scale. They
 * show that such a call returns a copy without the prepared data, and that equality looks at the
 * mesh and the transform.
 */
#include "curves/SourceMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;
namespace Math = engine::Math;

namespace {

// For results that went through a quaternion, where sine and cosine leave small rounding errors.
// Tests that expect untouched values use exact equality instead.
void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The smallest x is in the middle and the largest at the end, so neither can be found by looking
// at the first vertex alone.
const std::vector<Vector3> kPositions{{1, 0, 0}, {-2, 1, 0}, {5, 0, 3}};
const std::vector<Vector3> kNormals{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
const std::vector<int> kTriangles{0, 1, 2};

SourceMesh::ThreadInitResult Prepare(Quaternion rotation, Vector3 scale, Vector3 translation) {
    return SourceMesh::ThreadInit(kPositions, kNormals, rotation, scale, translation, kTriangles);
}

}  // namespace

TEST(SourceMeshTest, IdentityTransformKeepsTheVerticesAndMeasuresX) {
    const auto result = Prepare(Math::Identity(), Vector3(1), Vector3(0));

    ASSERT_EQ(result.vertices.size(), 3u);
    for (std::size_t i = 0; i < kPositions.size(); ++i) {
        EXPECT_EQ(result.vertices[i].position, kPositions[i]);
        EXPECT_EQ(result.vertices[i].normal, kNormals[i]);
        // ThreadInit gets no texture coordinates here, so they have to come out as zero.
        EXPECT_EQ(result.vertices[i].uv, Vector2(0));
    }
    EXPECT_EQ(result.minX, -2.0f);
    // The extent along x, from -2 to 5, and not the largest x.
    EXPECT_EQ(result.length, 7.0f);
}

TEST(SourceMeshTest, TransformIsRotationThenScaleThenTranslation) {
    const Quaternion quarterTurn = Math::AngleAxis(90.0f, Vector3(0, 1, 0));  // +x becomes -z
    // Unequal scales show the order: scaled before the turn, (1, 0, 0) would end at z = -2 instead
    // of 1. The negative z also mirrors, which the normals follow.
    const auto result = Prepare(quarterTurn, Vector3(2, 3, -1), Vector3(10, 0, 0));

    ExpectNear(result.vertices[0].position, Vector3(10, 0, 1));   // (1,0,0) -> (0,0,-1) -> (0,0,1) -> +10 x
    ExpectNear(result.vertices[0].normal, Vector3(0, 0, 1));      // rotated and scaled, never moved
    ExpectNear(result.vertices[1].position, Vector3(10, 3, -2));  // (-2,1,0) -> (0,1,2) -> (0,3,-2)
    ExpectNear(result.vertices[2].normal, Vector3(2, 0, 0));      // (0,0,1) -> (1,0,0) -> (2,0,0)
    ExpectNear(result.vertices[2].position, Vector3(16, 0, 5));   // (5,0,3) -> (3,0,-5) -> (6,0,5)
    // Measured after the transform: the x values are then 10, 10 and 16, which gives a minimum of
    // 10 and a length of 6.
    EXPECT_NEAR(result.minX, 10.0f, 1e-5f);
    EXPECT_NEAR(result.length, 6.0f, 1e-5f);
}

TEST(SourceMeshTest, NearIdentityStepsAreSkipped) {
    // Within the equality tolerances each step counts as the identity and leaves bits untouched.
    const auto result = Prepare(Quaternion(1, 1e-5f, 0, 0), Vector3(1, 1, 1.000005f), Vector3(0, 5e-6f, 0));
    for (std::size_t i = 0; i < kPositions.size(); ++i) {
        // Exact on purpose. If the steps were applied, a z of 3 would become about 3.000015 and a
        // y of 0 would become 0.000005.
        EXPECT_EQ(result.vertices[i].position, kPositions[i]);
        EXPECT_EQ(result.vertices[i].normal, kNormals[i]);
    }
}

TEST(SourceMeshTest, MismatchedNormalsAreRefused) {
    const std::vector<Vector3> twoNormals{{0, 1, 0}, {0, 1, 0}};
    // Two normals for three positions must raise an error before a missing third one is read.
    EXPECT_THROW(SourceMesh::ThreadInit(kPositions, twoNormals, Math::Identity(), Vector3(1), Vector3(0), kTriangles),
                 std::invalid_argument);
}

TEST(SourceMeshTest, TransformCopiesKeepTheRestAndDropPreparedData) {
    auto mesh = std::make_shared<engine::Mesh>();
    int builds = 0;
    SourceMesh source = SourceMesh::Build(mesh).Rotate(Math::Identity()).Scale(1, 1, 1);
    // The callback holds a reference to the counter, so a copied SourceMesh that keeps it adds to
    // the same count.
    source.OnBuildData = [&] { ++builds; };
    // Takes the smallest x, the length and the vertices, and announces them through OnBuildData,
    // hence the count of 1 on the next line.
    source.OnInitComplete(-1.0f, 4.0f, {MeshVertex(Vector3(-1, 0, 0), Vector3(0, 1, 0))});
    EXPECT_EQ(builds, 1);
    ASSERT_TRUE(source.Vertices().has_value());
    EXPECT_EQ(source.Vertices()->size(), 1u);
    EXPECT_EQ(source.MinX(), -1.0f);
    EXPECT_EQ(source.Length(), 4.0f);

    // Translate leaves `source` as it was and returns a new value, so the prepared data is missing
    // from the copy alone.
    const SourceMesh moved = source.Translate(0, 0, 2);
    EXPECT_EQ(moved.Mesh(), mesh);
    EXPECT_FALSE(moved.Vertices().has_value());
    EXPECT_FALSE(moved.Triangles().has_value());
    EXPECT_EQ(moved.MinX(), 0.0f);
    EXPECT_EQ(moved.Length(), 0.0f);
    ASSERT_TRUE(moved.OnBuildData);
    // Called by hand to prove that the copy carries the same callback: the shared count goes from
    // 1 to 2.
    moved.OnBuildData();
    EXPECT_EQ(builds, 2);

    EXPECT_FALSE(moved == source);
    // The right side has no callback and sets its transform in another order, so neither takes
    // part in equality.
    EXPECT_TRUE(moved == SourceMesh::Build(mesh).Translate(0, 0, 2).Rotate(Math::Identity()).Scale(1, 1, 1));
}

TEST(SourceMeshTest, EqualityIsSameMeshAndEqualTransform) {
    auto mesh = std::make_shared<engine::Mesh>();
    auto other = std::make_shared<engine::Mesh>();
    const SourceMesh base = SourceMesh::Build(mesh).Rotate(Math::Euler(0, 90, 0)).Scale(1, 2, 3);

    // Prepared data takes no part.
    SourceMesh prepared = base;
    // Changes only the copy; `base` stays unprepared, so the two now differ in prepared data
    // alone.
    prepared.OnInitComplete(0.0f, 1.0f, {});
    EXPECT_TRUE(prepared == base);

    // A difference of about 0.000005 in one component still counts as equal; the 0.0001 two lines
    // below doesn't.
    EXPECT_TRUE(base == base.Scale(1, 2, 3.000005f));
    EXPECT_TRUE(base == base.Rotate(-Math::Euler(0, 90, 0)));  // the same orientation
    EXPECT_FALSE(base == base.Scale(1, 2, 3.0001f));
    EXPECT_FALSE(base == base.Rotate(Math::Euler(0, 91, 0)));
    EXPECT_FALSE(base == base.Translate(0, 0.001f, 0));
    // Both meshes are empty and the transforms agree, so only being a different object makes these
    // unequal.
    EXPECT_FALSE(base == SourceMesh::Build(other).Rotate(Math::Euler(0, 90, 0)).Scale(1, 2, 3));
}
