/*
 * Exercises Mesh as a container of vertex attributes, one index buffer and the sub-mesh ranges
 * that divide it. The combine tests join several meshes and check how vertices, indices and
 * attributes are carried over. The recalculate tests cover bounds and tangents, including tangents
 * whose work waits for the first read. The write tests fix which calls are refused, and the order
 * a rewrite needs: triangles are cleared before the vertex count shrinks, and sub-meshes are
 * counted before they are filled.
 */
#include "engine/render/Mesh.h"
#include "engine/render/MeshPrimitives.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cmath>

using namespace engine;

namespace {

void ExpectNear(Vector3 expected, Vector3 actual, float eps = 1e-5f) {
    EXPECT_NEAR(expected.x, actual.x, eps);
    EXPECT_NEAR(expected.y, actual.y, eps);
    EXPECT_NEAR(expected.z, actual.z, eps);
}

// One triangle whose normal leans between +x and +y, so a non-uniform scale shows whether
// normals go through the inverse transpose.
std::shared_ptr<Mesh> SlantedTriangle() {
    auto m = std::make_shared<Mesh>();
    m->SetVertices(std::vector<Vector3>{{1, 0, 0}, {0, 1, 0}, {0, 1, 1}});
    m->SetTriangles(std::vector<int>{0, 1, 2});
    m->RecalculateNormals();
    return m;
}

// Unit normal of the triangle a, b, c taken in index order, so swapping two corners reverses it.
// The corners must not lie on one line, since the zero cross product cannot be normalised.
Vector3 FaceNormal(const Mesh& m, int a, int b, int c) {
    const auto& v = m.vertices();
    return glm::normalize(glm::cross(v[b] - v[a], v[c] - v[a]));
}

}  // namespace

TEST(MeshCombine, EachEntryBecomesOneSubMeshInOrderInWorldSpace) {
    auto quad = MeshPrimitives::Quad();
    auto slanted = SlantedTriangle();
    ExpectNear(glm::normalize(Vector3(1, 1, 0)), slanted->normals()[0]);

    const Matrix4x4 moved = glm::translate(Matrix4x4(1.0f), Vector3(10, 0, 0));
    // Translation, rotation and scale in one matrix. The turn makes the quad's normal change
    // direction, which the plain move above cannot show.
    const Matrix4x4 turned = Math::TRS(Vector3(0, 5, 0), Math::Euler(0, 90, 0), Vector3(1));
    const Matrix4x4 stretched = glm::scale(Matrix4x4(1.0f), Vector3(2, 1, 1));

    Mesh combined;
    // With the first flag false, each entry keeps a sub-mesh of its own.
    ASSERT_TRUE(combined.CombineMeshes({{quad, 0, moved}, {quad, 0, turned}, {slanted, 0, stretched}}, false, true));

    ASSERT_EQ(3, combined.subMeshCount());
    EXPECT_EQ(4 + 4 + 3, combined.vertexCount());
    // A quad has 6 indices and the triangle 3, so the ranges start at 0, 6 and 12.
    EXPECT_EQ((SubMeshDescriptor{0, 6}), combined.GetSubMesh(0));
    EXPECT_EQ((SubMeshDescriptor{6, 6}), combined.GetSubMesh(1));
    EXPECT_EQ((SubMeshDescriptor{12, 3}), combined.GetSubMesh(2));

    // Sub-mesh order follows the entries: each range only uses that entry's vertices.
    for (int i : combined.GetTriangles(0)) EXPECT_LT(i, 4);
    // Indices are shifted by the vertices already written: 4 for the second entry, 4 + 4 = 8 for
    // the third.
    for (int i : combined.GetTriangles(1)) EXPECT_TRUE(i >= 4 && i < 8);
    for (int i : combined.GetTriangles(2)) EXPECT_GE(i, 8);

    const auto& v = combined.vertices();
    const auto& n = combined.normals();
    for (int i = 0; i < 4; ++i) {
        ExpectNear(quad->vertices()[i] + Vector3(10, 0, 0), v[i]);
        ExpectNear(Vector3(0, 0, -1), n[i]);
        // The 1 in the fourth component lets the translation act on the point.
        ExpectNear(Vector3(turned * Vector4(quad->vertices()[i], 1)), v[4 + i]);
        ExpectNear(Vector3(-1, 0, 0), n[4 + i]);  // -z turned 90 degrees about y
    }
    // The triangle's first corner, (1, 0, 0), is doubled along x.
    ExpectNear(Vector3(2, 0, 0), v[8]);
    // Inverse transpose of a stretch along x: the normal leans away from x.
    ExpectNear(glm::normalize(Vector3(0.5f, 1, 0)), n[8]);
    // The inverse transpose alone would leave the length off one, so the normal has to be
    // normalised again.
    EXPECT_NEAR(1.0f, glm::length(n[8]), 1e-5f);

    // The lowest x comes from the turned quad and the triangle, both reaching 0, the lowest y from
    // the moved quad, and the lowest z from the turned quad, whose width now runs along z.
    ExpectNear(Vector3(0.0f, -0.5f, -0.5f), combined.bounds().min());
    // The highest x is 10 + 0.5 from the moved quad, the highest y is 5 + 0.5 from the turned one,
    // and the highest z is the triangle's last corner.
    ExpectNear(Vector3(10.5f, 5.5f, 1.0f), combined.bounds().max());
}

TEST(MeshCombine, MergingGivesOneSubMesh) {
    auto quad = MeshPrimitives::Quad();
    Mesh merged;
    ASSERT_TRUE(merged.CombineMeshes({{quad, 0, Matrix4x4(1.0f)}, {quad, 0, Matrix4x4(1.0f)}}, true, false));
    EXPECT_EQ(1, merged.subMeshCount());
    // The two runs of 6 indices lie end to end, so one range covers both.
    EXPECT_EQ((SubMeshDescriptor{0, 12}), merged.GetSubMesh(0));
    EXPECT_EQ(8, merged.vertexCount());
    EXPECT_EQ(12u, merged.triangles().size());
    // Tangents and texture coordinates come along.
    EXPECT_EQ(8u, merged.tangents().size());
    EXPECT_EQ(8u, merged.uv(0).size());
}

TEST(MeshCombine, MirroringMatrixKeepsFacesFront) {
    auto quad = MeshPrimitives::Quad();
    Mesh mirrored;
    // A scale of -1 on one axis has a negative determinant and reverses the winding of each
    // triangle. Unless the combine swaps two corners of each, the faces would point against their
    // normals.
    mirrored.CombineMeshes({{quad, 0, glm::scale(Matrix4x4(1.0f), Vector3(-1, 1, 1))}}, false, true);
    const auto tri = mirrored.triangles();
    for (std::size_t t = 0; t < tri.size(); t += 3) {
        // The stored normal is compared with the one the winding gives, so a wrong corner order
        // shows as an opposite sign.
        ExpectNear(mirrored.normals()[tri[t]], FaceNormal(mirrored, tri[t], tri[t + 1], tri[t + 2]));
    }
    // The bitangent still follows +v after the mirror.
    const Vector4 tg = mirrored.tangents()[0];
    // Before the mirror the normal is -z, the tangent +x and w -1. If the tangent turns to -x, the
    // cross product changes sign, and w must become 1 for the result to stay +y.
    ExpectNear(Vector3(0, 1, 0), glm::cross(mirrored.normals()[0], Vector3(tg)) * tg.w);
}

TEST(MeshCombine, FillsMissingAttributesAndKeepsOrderForBadEntries) {
    auto quad = MeshPrimitives::Quad();  // has uv 0, normals, tangents
    auto bare = std::make_shared<Mesh>();
    bare->SetVertices(std::vector<Vector3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    bare->SetTriangles(std::vector<int>{0, 1, 2});

    Mesh combined;
    // A null mesh and a sub-mesh number the quad lacks both make the call return false, yet the
    // good entries are still combined.
    EXPECT_FALSE(combined.CombineMeshes({{bare, 0, Matrix4x4(1.0f)}, {nullptr, 0, Matrix4x4(1.0f)},
                                         {quad, 5, Matrix4x4(1.0f)}, {quad, 0, Matrix4x4(1.0f)}},
                                        false, false));
    // Bad entries keep an empty sub-mesh, so sub-mesh i still belongs to entry i and material
    // slots stay lined up.
    ASSERT_EQ(4, combined.subMeshCount());
    EXPECT_EQ(0, combined.GetSubMesh(1).indexCount);
    EXPECT_EQ(0, combined.GetSubMesh(2).indexCount);
    EXPECT_EQ(6, combined.GetSubMesh(3).indexCount);
    // Only the bare triangle and the last quad bring vertices: 3 + 4 = 7.
    ASSERT_EQ(7u, combined.uv(0).size());
    // The bare mesh has no coordinates, so its vertices are padded with zero to keep the array as
    // long as the vertex list.
    EXPECT_EQ(Vector2(0), combined.uv(0)[0]);
    // The quad starts at vertex 3, so its vertex 2 lands at 3 + 2 = 5.
    EXPECT_EQ(quad->uv(0)[2], combined.uv(0)[5]);
    // A channel that no entry has is left empty rather than padded.
    EXPECT_TRUE(combined.uv(1).empty());
}

TEST(MeshCombine, ColoursWeightsAndBindPosesFollowTheEntriesThatHaveThem) {
    // Builds a fresh mesh on each call, so giving one of them colours or weights leaves the others
    // bare.
    const auto triangle = [] {
        auto m = std::make_shared<Mesh>();
        m->SetVertices(std::vector<Vector3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
        m->SetTriangles(std::vector<int>{0, 1, 2});
        return m;
    };
    auto bare = triangle();
    auto skinned = triangle();
    const Color red(1, 0, 0, 1);
    skinned->SetColors(std::vector<Color>(3, red));
    // Full weight on bone 1, not bone 0, so copied weights cannot be mistaken for the padding.
    BoneWeight second;
    second.bones = glm::ivec4(1, 0, 0, 0);
    second.weights = glm::vec4(1, 0, 0, 0);
    skinned->SetBoneWeights(std::vector<BoneWeight>(3, second));
    const Matrix4x4 first = glm::translate(Matrix4x4(1.0f), Vector3(1, 2, 3));
    skinned->SetBindposes({first});
    auto later = triangle();
    // Has more bind poses than the skinned mesh, so taking the longest list, the last one or a
    // joined one would show.
    later->SetBindposes({Matrix4x4(1.0f), Matrix4x4(2.0f)});

    Mesh combined;
    ASSERT_TRUE(combined.CombineMeshes({{bare, 0, Matrix4x4(1.0f)}, {skinned, 0, Matrix4x4(1.0f)}, {later, 0, Matrix4x4(1.0f)}},
                                       true, false));
    ASSERT_EQ(9, combined.vertexCount());
    ASSERT_EQ(9u, combined.colors().size());
    ASSERT_EQ(9u, combined.boneWeights().size());
    // Entries without colours stay white, without weights follow bone 0 with no weight.
    const struct {
        // Vertices 0 to 2 come from the bare mesh, 3 to 5 from the skinned one and 6 to 8 from the
        // later one. The rows probe both ends of the skinned run and one vertex on either side of
        // it.
        int vertex;
        Color color;
        int bone;
        float weight;
    } cases[] = {{0, Color(1.0f), 0, 0.0f}, {3, red, 1, 1.0f}, {5, red, 1, 1.0f}, {6, Color(1.0f), 0, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE("vertex " + std::to_string(c.vertex));
        EXPECT_EQ(c.color, combined.colors()[static_cast<std::size_t>(c.vertex)]);
        EXPECT_EQ(c.bone, combined.boneWeights()[static_cast<std::size_t>(c.vertex)].bones[0]);
        EXPECT_EQ(c.weight, combined.boneWeights()[static_cast<std::size_t>(c.vertex)].weights[0]);
    }
    // Bind poses come from the first entry that has any, whole.
    ASSERT_EQ(1u, combined.bindposes().size());
    EXPECT_EQ(first, combined.bindposes()[0]);
    // Neither normals nor tangents exist in the entries, and the combine does not work them out.
    EXPECT_TRUE(combined.normals().empty());
    EXPECT_TRUE(combined.tangents().empty());
}

TEST(MeshCombine, NoEntriesGiveAnEmptyMesh) {
    // A copy by value, so emptying it leaves the mesh that Cube() returned as it was.
    Mesh m = *MeshPrimitives::Cube();
    EXPECT_TRUE(m.CombineMeshes({}, false, true));
    EXPECT_EQ(0, m.vertexCount());
    // No entries means no sub-meshes at all, unlike Clear, which leaves one.
    EXPECT_EQ(0, m.subMeshCount());
    EXPECT_TRUE(m.triangles().empty());
}

TEST(MeshRecalculate, BoundsAndQuadTangent) {
    Mesh m;
    m.SetVertices(std::vector<Vector3>{{-1, 2, 3}, {4, -5, 6}, {0, 0, -7}});
    m.RecalculateBounds();
    ExpectNear(Vector3(-1, -5, -7), m.bounds().min());
    ExpectNear(Vector3(4, 2, 6), m.bounds().max());
    // The centre is halfway between the corners, not the mean of the vertices: x is (-1 + 4) / 2 =
    // 1.5.
    ExpectNear(Vector3(1.5f, -1.5f, -0.5f), m.bounds().center);

    auto quad = MeshPrimitives::Quad();
    for (std::size_t i = 0; i < 4; ++i) {
        const Vector4 t = quad->tangents()[i];
        ExpectNear(Vector3(1, 0, 0), Vector3(t));
        // w makes cross(normal, tangent) point along +v (up).
        ExpectNear(Vector3(0, 1, 0), glm::cross(quad->normals()[i], Vector3(t)) * t.w);
    }
}

TEST(MeshRecalculate, TangentsWithoutTextureCoordinatesAreFinitePerpendiculars) {
    Mesh m;
    // The last vertex belongs to no triangle, so nothing adds to its tangent, yet it must still
    // get a unit vector.
    m.SetVertices(std::vector<Vector3>{{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {5, 5, 5}});
    m.SetTriangles(std::vector<int>{0, 1, 2, 0, 2, 3});
    m.RecalculateNormals();
    m.RecalculateTangents();
    ASSERT_EQ(5u, m.tangents().size());
    for (std::size_t i = 0; i < 5; ++i) {
        const Vector4 t = m.tangents()[i];
        EXPECT_TRUE(std::isfinite(t.x) && std::isfinite(t.y) && std::isfinite(t.z));
        EXPECT_NEAR(1.0f, glm::length(Vector3(t)), 1e-5f);
        EXPECT_NEAR(0.0f, glm::dot(Vector3(t), m.normals()[i]), 1e-5f);
        EXPECT_EQ(1.0f, std::fabs(t.w));
    }
    // Degenerate texture coordinates (all equal) take the same fallback.
    m.SetUVs(0, std::vector<Vector2>(5, Vector2(0.5f)));
    m.RecalculateTangents();
    for (const Vector4& t : m.tangents()) EXPECT_TRUE(std::isfinite(t.x) && std::isfinite(t.w));
}

// Deferred tangents: worked out on the first read, by the mesh's own arithmetic where the work
// declines, from the mesh as it is then; writing tangents or clearing drops the work.
TEST(MeshRecalculate, DeferredTangentsAreWorkedOutWhenRead) {
    Mesh m;
    m.SetVertices(std::vector<Vector3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0.5f}});
    m.SetUVs(0, std::vector<Vector2>{{0, 0}, {1, 0}, {0, 1}, {1, 1}});
    m.SetTriangles(std::vector<int>{0, 2, 1, 1, 2, 3});
    m.RecalculateNormals();

    int calls = 0;
    // Returning false hands the work back to the mesh, and the counter shows exactly when the work
    // is run.
    auto declining = [&calls](const Mesh&, std::vector<Vector4>&) {
        ++calls;
        return false;
    };
    // Deferring must raise the version although nothing is computed yet, so a reader that compares
    // versions learns that the tangents are new.
    const std::uint64_t before = m.version();
    m.DeferTangents(declining);
    EXPECT_TRUE(m.tangentsPending());
    EXPECT_GT(m.version(), before);
    EXPECT_EQ(0, calls);
    // A change after the deferral is in the tangents read.
    m.SetVertices(std::vector<Vector3>{{0, 0, 0}, {2, 0, 0}, {0, 1, 1}, {2, 1, 0}});
    // Taken after the vertex change, so the later comparison shows that reading the tangents does
    // not raise the version again.
    const std::uint64_t changed = m.version();
    Mesh copy = m;
    Mesh expected = m;
    // The copy carried the pending work with it. Recalculating at once replaces that work without
    // running it, so the counter stays at 0.
    expected.RecalculateTangents();
    EXPECT_EQ(0, calls);
    ASSERT_EQ(4u, m.tangents().size());
    EXPECT_EQ(1, calls);
    ASSERT_EQ(4u, copy.tangents().size());  // a copy works out its own
    EXPECT_EQ(2, calls);
    for (std::size_t i = 0; i < 4; ++i) {
        // Exact equality is meant: the deferred path must use the same arithmetic on the same
        // changed vertices.
        EXPECT_TRUE(expected.tangents()[i] == m.tangents()[i]) << i;
        EXPECT_TRUE(expected.tangents()[i] == copy.tangents()[i]) << i;
    }
    EXPECT_EQ(changed, m.version());
    EXPECT_FALSE(m.tangentsPending());

    // Work that writes them itself is taken as it writes them.
    m.DeferTangents([](const Mesh& mesh, std::vector<Vector4>& out) {
        // The work receives the mesh to read and the array to fill, and sizes that array itself,
        // one tangent for each vertex.
        out.assign(static_cast<std::size_t>(mesh.vertexCount()), Vector4(0, 0, 1, -1));
        return true;
    });
    EXPECT_TRUE(m.tangents()[3] == Vector4(0, 0, 1, -1));

    // No work at all: the mesh's own arithmetic.
    m.DeferTangents(nullptr);
    // These match the calculated tangents again, so the values written by the earlier work are not
    // kept.
    EXPECT_TRUE(m.tangents()[3] == expected.tangents()[3]);

    // Each pass defers anew and then drops the work in a different way. Clear has to come last,
    // because the other two need the four vertices.
    for (int drop = 0; drop < 3; ++drop) {
        calls = 0;
        m.DeferTangents(declining);
        if (drop == 0) m.SetTangents(std::vector<Vector4>(4, Vector4(1, 0, 0, 1)));
        if (drop == 1) m.RecalculateTangents();
        if (drop == 2) m.Clear();
        EXPECT_FALSE(m.tangentsPending()) << drop;
        (void)m.tangents();
        EXPECT_EQ(0, calls) << drop;
    }
    EXPECT_TRUE(m.tangents().empty());
}

TEST(MeshWrite, ClearingTrianglesLetsTheVertexCountChange) {
    Mesh m = *MeshPrimitives::Cube();  // 24 vertices
    const std::vector<Vector3> fewer(3, Vector3(1));
    // Three positions would leave the cube's indices pointing past the end, so the whole write is
    // refused and the old 24 vertices remain.
    EXPECT_FALSE(m.SetVertices(fewer)) << "triangles still refer to vertex 23";
    EXPECT_EQ(24, m.vertexCount());

    // The order a result mesh is rewritten in: triangles, vertices, normals, uvs, sub-meshes.
    m.ClearTriangles();
    // Accepted now that no index refers to a vertex.
    ASSERT_TRUE(m.SetVertices(std::vector<Vector3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}));
    EXPECT_EQ(4u, m.normals().size()) << "attributes follow the new count";
    ASSERT_TRUE(m.SetNormals(std::vector<Vector3>(4, Vector3(0, 0, -1))));
    ASSERT_TRUE(m.SetUVs(0, std::vector<Vector2>(4, Vector2(0))));
    // An empty list is accepted for a channel despite the four vertices: it means the channel is
    // absent, not mismatched.
    ASSERT_TRUE(m.SetUVs(1, std::vector<Vector2>{}));
    // Must come before the triangles, since writing to sub-mesh 1 is refused while it does not
    // exist.
    m.SetSubMeshCount(2);
    ASSERT_TRUE(m.SetTriangles(std::vector<int>{0, 2, 1}, 0));
    ASSERT_TRUE(m.SetTriangles(std::vector<int>{1, 2, 3}, 1));
    m.RecalculateBounds();
    m.RecalculateTangents();
    EXPECT_EQ((SubMeshDescriptor{0, 3}), m.GetSubMesh(0));
    EXPECT_EQ((SubMeshDescriptor{3, 3}), m.GetSubMesh(1));
    EXPECT_EQ((std::vector<int>{0, 2, 1, 1, 2, 3}), m.triangles());
    EXPECT_EQ(4u, m.tangents().size());
}

TEST(MeshWrite, RefusesMismatchedOrOutOfRangeData) {
    Mesh m;
    m.SetVertices(std::vector<Vector3>(3, Vector3(0)));
    EXPECT_FALSE(m.SetNormals(std::vector<Vector3>(2, Vector3(0, 1, 0))));
    // The length fits the three vertices, so only the channel number can be the reason for the
    // refusal.
    EXPECT_FALSE(m.SetUVs(8, std::vector<Vector2>(3)));
    // Three vertices allow indices 0 to 2, so 3 is one too far.
    EXPECT_FALSE(m.SetTriangles(std::vector<int>{0, 1, 3}));
    // Two indices do not make a whole triangle.
    EXPECT_FALSE(m.SetTriangles(std::vector<int>{0, 1}));
    EXPECT_FALSE(m.SetTriangles(std::vector<int>{0, 1, 2}, 1)) << "no sub-mesh 1";
    EXPECT_FALSE(m.SetSubMesh(0, {0, 3})) << "range past the index buffer";
    // None of the refused writes left a part of its data behind.
    EXPECT_TRUE(m.triangles().empty());
}

TEST(MeshWrite, SubMeshTrianglesShiftLaterRanges) {
    Mesh m;
    m.SetVertices(std::vector<Vector3>(6, Vector3(0)));
    m.SetSubMeshCount(3);
    m.SetTriangles(std::vector<int>{0, 1, 2}, 0);
    m.SetTriangles(std::vector<int>{3, 4, 5}, 2);
    // Written last but placed in the middle: its six indices go in at position 3, and the start of
    // sub-mesh 2 moves from 3 to 9.
    m.SetTriangles(std::vector<int>{1, 2, 3, 2, 3, 4}, 1);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 1, 2, 3, 2, 3, 4, 3, 4, 5}), m.triangles());
    // Read through its range, sub-mesh 2 still gives the triangle it was given before the shift.
    EXPECT_EQ((std::vector<int>{3, 4, 5}), m.GetTriangles(2));
    m.SetTriangles(std::vector<int>{}, 0);
    // Emptying sub-mesh 0 takes out three indices, so the later starts drop from 3 to 0 and from 9
    // to 6.
    EXPECT_EQ((SubMeshDescriptor{0, 6}), m.GetSubMesh(1));
    EXPECT_EQ((SubMeshDescriptor{6, 3}), m.GetSubMesh(2));

    // Dropping sub-meshes drops their indices, so the vertex count may shrink again.
    m.SetSubMeshCount(1);
    // The one sub-mesh kept is number 0, which was emptied above, so no index is left.
    EXPECT_TRUE(m.indexBuffer().empty());
    EXPECT_TRUE(m.SetVertices(std::vector<Vector3>(1, Vector3(0))));
}

TEST(MeshWrite, SameSizeSpanWritesReuseStorageAndBumpVersion) {
    Mesh m = *MeshPrimitives::Sphere();
    std::vector<Vector3> positions = m.vertices();
    for (Vector3& p : positions) p *= 2.0f;
    std::vector<int> tris = m.triangles();
    // These addresses are kept only to be compared. They stay the same as long as the writes below
    // copy into the existing arrays instead of allocating new ones.
    const Vector3* before = m.vertices().data();
    const int* indicesBefore = m.indexBuffer().data();
    const auto version = m.version();

    ASSERT_TRUE(m.SetTriangles(std::span<const int>(tris)));
    ASSERT_TRUE(m.SetVertices(std::span<const Vector3>(positions)));
    EXPECT_EQ(before, m.vertices().data());
    EXPECT_EQ(indicesBefore, m.indexBuffer().data());
    // The addresses do not change, so the version is what tells a reader that the contents did.
    EXPECT_GT(m.version(), version);
    EXPECT_EQ(positions[7], m.vertices()[7]);

    // A mesh's own data given back to it is no hazard.
    ASSERT_TRUE(m.SetVertices(std::span<const Vector3>(m.vertices())));
    // The source span and the destination are the same memory here, so the write must not empty or
    // reallocate the array before it has read it.
    EXPECT_EQ(positions[7], m.vertices()[7]);
}

TEST(MeshWrite, IndexFormatWidensAbove65535Vertices) {
    Mesh m;
    m.SetVertices(std::vector<Vector3>(65535, Vector3(0)));
    // The format follows the vertex count: 65535 vertices still use 16 bits, one more switches to
    // 32.
    EXPECT_EQ(IndexFormat::UInt16, m.indexFormat());
    m.SetVertices(std::vector<Vector3>(65536, Vector3(0)));
    EXPECT_EQ(IndexFormat::UInt32, m.indexFormat());
    m.SetIndexFormat(IndexFormat::UInt16);
    EXPECT_EQ(IndexFormat::UInt32, m.indexFormat()) << "a 16-bit choice cannot address them all";
    m.SetVertices(std::vector<Vector3>(3, Vector3(0)));
    // The widening is not permanent. Once the count is small again, the 16-bit choice takes
    // effect.
    EXPECT_EQ(IndexFormat::UInt16, m.indexFormat());
    m.SetIndexFormat(IndexFormat::UInt32);
    // An explicit 32-bit choice is kept even though three vertices would fit in 16 bits.
    EXPECT_EQ(IndexFormat::UInt32, m.indexFormat());
}

TEST(MeshWrite, ClearKeepsNameFlagsAndFormat) {
    Mesh m = *MeshPrimitives::Cube();
    m.objectFlags = 52;
    m.SetIndexFormat(IndexFormat::UInt32);
    m.Clear();
    EXPECT_EQ("Cube", m.name);
    EXPECT_EQ(52, m.objectFlags);
    EXPECT_EQ(IndexFormat::UInt32, m.indexFormat());
    EXPECT_EQ(0, m.vertexCount());
    EXPECT_TRUE(m.normals().empty());
    // One empty sub-mesh remains, so triangles can be written to sub-mesh 0 without setting the
    // count first.
    EXPECT_EQ(1, m.subMeshCount());
    EXPECT_EQ(Vector3(0), m.bounds().extents);
}
