/*
 * Checks the shapes that MeshPrimitives hands out by name. One parameterised test puts every row
 * of a shape table through the same geometric checks, and a plain test pins exact vertex and index
 * counts. A row gives the expected size and how normals are judged: against the vertex position
 * for closed shapes, against one fixed direction for flat ones. Both ways, and the check on the
 * box centre, rely on the shapes being centred on the origin.
 */
#include "engine/render/MeshPrimitives.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;

namespace {

struct PrimitiveCase {
    const char* name;
    Vector3 size;              // expected bounds size
    bool closed;               // normals point away from the centre
    Vector3 flatNormal;        // for open shapes: the one facing
};

class MeshPrimitivesTest : public ::testing::TestWithParam<PrimitiveCase> {};

}  // namespace

TEST_P(MeshPrimitivesTest, ConsistentOutwardAndUnitLength) {
    const PrimitiveCase& c = GetParam();
    std::shared_ptr<Mesh> mesh = MeshPrimitives::ByName(c.name);
    ASSERT_TRUE(mesh);
    const std::size_t n = static_cast<std::size_t>(mesh->vertexCount());
    ASSERT_GT(n, 0u);
    EXPECT_EQ(n, mesh->normals().size());
    EXPECT_EQ(n, mesh->tangents().size());
    EXPECT_EQ(n, mesh->uv(0).size());
    EXPECT_EQ(1, mesh->subMeshCount());

    const std::vector<int> tris = mesh->triangles();
    ASSERT_FALSE(tris.empty());
    ASSERT_EQ(0u, tris.size() % 3);
    // An assert, because the loops below index the vertex and normal arrays with these values.
    for (int i : tris) ASSERT_TRUE(i >= 0 && static_cast<std::size_t>(i) < n);

    for (std::size_t i = 0; i < n; ++i) {
        const Vector3 p = mesh->vertices()[i];
        const Vector3 nrm = mesh->normals()[i];
        const Vector4 t = mesh->tangents()[i];
        EXPECT_NEAR(1.0f, glm::length(nrm), 1e-5f) << c.name << " vertex " << i;
        EXPECT_NEAR(1.0f, glm::length(Vector3(t)), 1e-4f) << c.name << " vertex " << i;
        EXPECT_NEAR(0.0f, glm::dot(nrm, Vector3(t)), 1e-4f) << c.name << " vertex " << i;
        // Compared exactly: w carries only the side the bitangent lies on, so it must be 1 or -1.
        EXPECT_EQ(1.0f, std::fabs(t.w));
        const Vector2 uv = mesh->uv(0)[i];
        EXPECT_TRUE(uv.x >= 0 && uv.x <= 1 && uv.y >= 0 && uv.y <= 1) << c.name << " vertex " << i;
        if (c.closed) {
            // The centre is the origin, so the position itself is the outward direction.
            EXPECT_GT(glm::dot(nrm, p), 0.0f) << c.name << " vertex " << i;
        } else {
            EXPECT_NEAR(1.0f, glm::dot(nrm, c.flatNormal), 1e-6f);
        }
    }
    // Every triangle's front faces the way its corners' normals point.
    for (std::size_t k = 0; k < tris.size(); k += 3) {
        const auto& v = mesh->vertices();
        // The cross product is twice the triangle's area long, so a zero length means a collapsed
        // triangle, for instance at a sphere's pole.
        const Vector3 face = glm::cross(v[tris[k + 1]] - v[tris[k]], v[tris[k + 2]] - v[tris[k]]);
        ASSERT_GT(glm::length(face), 0.0f) << c.name << " triangle " << k / 3;
        for (int j = 0; j < 3; ++j) {
            EXPECT_GT(glm::dot(face, mesh->normals()[tris[k + j]]), 0.0f) << c.name << " triangle " << k / 3;
        }
    }
    const Bounds b = mesh->bounds();
    EXPECT_NEAR(c.size.x, b.size().x, 1e-5f) << c.name;
    EXPECT_NEAR(c.size.y, b.size().y, 1e-5f) << c.name;
    EXPECT_NEAR(c.size.z, b.size().z, 1e-5f) << c.name;
    EXPECT_NEAR(0.0f, glm::length(b.center), 1e-5f) << c.name;
}

// The lambda makes each shape's name the suffix of its test, so names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    AllShapes, MeshPrimitivesTest,
    ::testing::Values(PrimitiveCase{"cube", {1, 1, 1}, true, {}},
                      PrimitiveCase{"sphere", {1, 1, 1}, true, {}},
                      PrimitiveCase{"capsule", {1, 2, 1}, true, {}},
                      PrimitiveCase{"cylinder", {1, 2, 1}, true, {}},
                      PrimitiveCase{"plane", {10, 0, 10}, false, {0, 1, 0}},
                      PrimitiveCase{"quad", {1, 1, 0}, false, {0, 0, -1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MeshPrimitives, KnownCountsAndUnknownName) {
    // Four corners on each of six faces give 24 vertices; two triangles on each give 36 indices.
    EXPECT_EQ(24, MeshPrimitives::Cube()->vertexCount());
    EXPECT_EQ(36u, MeshPrimitives::Cube()->triangles().size());
    // A grid of 10 by 10 cells has 11 * 11 = 121 vertices and 10 * 10 * 6 = 600 indices.
    EXPECT_EQ(121, MeshPrimitives::Plane()->vertexCount());
    EXPECT_EQ(600u, MeshPrimitives::Plane()->triangles().size());
    EXPECT_EQ(4, MeshPrimitives::Quad()->vertexCount());
    EXPECT_EQ((std::vector<int>{0, 2, 1, 0, 3, 2}), MeshPrimitives::Quad()->triangles());
    EXPECT_EQ(nullptr, MeshPrimitives::ByName("torus"));
}
