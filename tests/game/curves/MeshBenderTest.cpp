/*
 * Drives the component that bends a source mesh along a spline or a single curve, from setting
 * source, mode and interval to the mesh that Compute leaves in result(). Most cases run on a
 * straight spline along +z, where expected positions are plain arithmetic; one checks a curved,
 * rolled and scaled spline against a slow reference fill written here. A source arrives either
 * prepared, so that Compute bends at once, or raw, so that a Once fill first starts a background
 * build and frames must pass before a later fill can bend. Changes to the interval or to the
 * followed path raise isDirty, and tests reset it by hand to see which call raises it again.
 */
#include "curves/MeshBender.h"
#include "CurveTestSupport.h"

#include "curves/MeshUtility.h"
#include "curves/SourceMesh.h"
#include "curves/Spline.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "game/jobs/FrameLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using engine::Mesh;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;
namespace Math = engine::Math;

using curve_test::ErrorText;
using curve_test::Node;

namespace {

// The text in `what` is added to a failure, so one inside a loop can be traced to its case and
// vertex.
void ExpectNear(Vector3 actual, Vector3 expected, float tolerance, const std::string& what = "") {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// A strip along x with two triangles per step: vertices at x = 0, 1, ... `steps`.
std::shared_ptr<Mesh> Strip(int steps, float width = 1.0f) {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "Strip";
    std::vector<Vector3> positions;
    std::vector<Vector2> uv;
    std::vector<int> triangles;
    // Each step adds a pair: the even index at y = 0, the odd one at y = `width`. Four steps give
    // 10 vertices and 8 triangles.
    for (int i = 0; i <= steps; ++i) {
        positions.emplace_back(static_cast<float>(i), 0.0f, 0.0f);
        positions.emplace_back(static_cast<float>(i), width, 0.5f);
        uv.emplace_back(static_cast<float>(i), 0.0f);
        uv.emplace_back(static_cast<float>(i), 1.0f);
        if (i > 0) {
            // `a` is the lower vertex of the previous pair. For i = 1 it is 0, giving triangles
            // 0,1,2 and 1,3,2, which share the edge 1-2 and wind the same way.
            const int a = 2 * i - 2;
            triangles.insert(triangles.end(), {a, a + 1, a + 2, a + 1, a + 3, a + 2});
        }
    }
    // The positions go in first, because the next line reads the mesh's vertex count to size the
    // normals.
    mesh->SetVertices(std::move(positions));
    mesh->SetNormals(std::vector<Vector3>(mesh->vertices().size(), Vector3(0, 0, -1)));
    mesh->SetUVs(0, std::move(uv));
    mesh->SetTriangles(std::move(triangles));
    return mesh;
}

// A source whose vertex data is already prepared, as if its build had handed back.
SourceMesh Prepared(const std::shared_ptr<Mesh>& mesh, Vector3 scale = Vector3(1), Quaternion rotation = Math::Identity()) {
    // Runs the vertex preparation directly on the calling thread and hands it over through
    // OnInitComplete, so no frames have to pass. The rotation and scale given to ThreadInit must
    // match those set on the source, or its data would not belong to its settings.
    SourceMesh source = SourceMesh::Build(mesh).Rotate(rotation).Scale(scale);
    auto data = SourceMesh::ThreadInit(mesh->vertices(), mesh->normals(), rotation, scale, Vector3(0), {});
    source.OnInitComplete(data.minX, data.length, std::move(data.vertices));
    return source;
}

// The fill once of the curve model, straight from its definition: a walk over the curves and
// each table, an ordered map as the per-fill cache, every vertex bent by GetBent.
struct ReferenceFill {
    // Both lists follow the order of the source's vertices, one entry per vertex.
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
};

// Stops at the first table entry at or beyond `d` and blends it with the entry before. With
// entries at 2.0 and 2.5, a distance of 2.1 gives f = 0.1 / 0.5 = 0.2.
CurveSample WalkCurve(const CubicBezierCurve& curve, float d) {
    const auto& samples = curve.Samples();
    const CurveSample* previous = &samples.front();
    for (const CurveSample& s : samples) {
        if (s.distanceInCurve >= d) {
            // When the first entry already matches, both ends are the same sample and the division
            // would be 0 / 0, so the fraction is set to 0.
            const float f = s == *previous ? 0.0f
                                           : (d - previous->distanceInCurve) /
                                                 (s.distanceInCurve - previous->distanceInCurve);
            return CurveSample::Lerp(*previous, s, f);
        }
        previous = &s;
    }
    // Reached when `d` lies beyond the last distance in the table.
    throw std::runtime_error("Can't find curve samples.");
}

// Takes off curve lengths until the rest falls inside a curve. With lengths 4 and 6, a distance of
// 7 becomes 3 on the second curve.
CurveSample WalkSpline(const Spline& spline, float d) {
    for (const auto& curve : spline.GetCurves()) {
        // An overshoot below 0.0001 is pulled back to the curve's end. Without this, rounding on
        // the last curve would run out of the loop into the throw.
        if (curve->Length() < d && d < curve->Length() + 0.0001f) d = curve->Length();
        if (d <= curve->Length()) return WalkCurve(*curve, d);
        d -= curve->Length();
    }
    throw std::runtime_error("Something went wrong with GetSampleAtDistance.");
}

// Distances count from the source's smallest x, so the leftmost vertex lands on `intervalStart`.
// The sample lookup is independent of the bender's; the bending itself still goes through GetBent.
ReferenceFill FillOnceByTheBook(const SourceMesh& source, const Spline& spline, float intervalStart) {
    std::map<float, CurveSample> cache;
    ReferenceFill out;
    for (const MeshVertex& v : *source.Vertices()) {
        const float dist = v.position.x - source.MinX();
        // Vertices with exactly the same distance share one lookup.
        auto found = cache.find(dist);
        if (found == cache.end()) {
            float d = intervalStart + dist;
            // The comparison is strict, so a distance equal to the length stays at the end. On a
            // length of 10, a distance of 12 becomes 2 on a loop and 10 otherwise.
            if (d > spline.Length()) {
                if (spline.isLoop) {
                    while (d > spline.Length()) d -= spline.Length();
                } else {
                    d = spline.Length();
                }
            }
            found = cache.emplace(dist, WalkSpline(spline, d)).first;
        }
        CurveSample sample = found->second;  // a copy: its rotation is computed again
        const MeshVertex bent = sample.GetBent(v);
        out.positions.push_back(bent.position);
        out.normals.push_back(bent.normal);
    }
    return out;
}

// The helpers return references because the scene owns the objects and components they create.
class MeshBenderTest : public FrameLoopTest {
protected:
    // Straight along +z from 0 to 10, so a sample at distance d sits at (0, 0, d), faces +z,
    // and turns the source's x onto +z, its y onto +y and its z onto -x.
    Spline& StraightSpline(Vector2 scale = Vector2(1, 1)) {
        auto owned = std::make_unique<Spline>();
        // Both control points lie on the z axis, which keeps the curve straight. The nodes are
        // filled in before the component is moved into the scene.
        owned->nodes = {Node(Vector3(0, 0, 0), Vector3(0, 0, 2)), Node(Vector3(0, 0, 10), Vector3(0, 0, 12))};
        // With the same scale at both ends, the cross-section is scaled alike along the whole
        // spline.
        owned->nodes[0]->SetScale(scale);
        owned->nodes[1]->SetScale(scale);
        return static_cast<Spline&>(scene.CreateObject("Spline").AddComponent(std::move(owned)));
    }

    MeshBender& NewBender() { return scene.CreateObject("Generated").AddComponent<MeshBender>(); }

    const Mesh& Result(const MeshBender& bender) const { return *bender.result(); }
};

}  // namespace

// The result mesh exists as soon as the component is added, before any Compute. Stretching is the
// default mode, so tests of the other modes must set theirs.
TEST_F(MeshBenderTest, EnablingCreatesTheNamedResultMesh) {
    MeshBender& bender = NewBender();
    ASSERT_TRUE(bender.result());
    EXPECT_EQ(bender.result()->name, "Generated by MeshBender");
    EXPECT_EQ(bender.Mode(), FillingMode::StretchToInterval);
    EXPECT_FALSE(bender.buildData);
}

TEST_F(MeshBenderTest, AVertexAtMinXSitsAtTheIntervalStartWithItsCrossSectionScaled) {
    Spline& spline = StraightSpline(Vector2(2, 3));
    MeshBender& bender = NewBender();
    auto mesh = std::make_shared<Mesh>();
    // The smallest x is -1, so the first vertex is at distance 0 and lands at z = 4; the others
    // are at distance 2 and land at z = 6.
    mesh->SetVertices(std::vector<Vector3>{{-1, 1, 1}, {1, 0, 0}, {1, 1, 0}});
    mesh->SetNormals(std::vector<Vector3>(3, Vector3(0, 1, 0)));
    mesh->SetTriangles(std::vector<int>{0, 1, 2});
    bender.SetSource(Prepared(mesh));
    bender.SetMode(FillingMode::Once);
    bender.SetInterval(&spline, 4.0f);
    bender.Compute();

    // y scaled by the sample's scale.y (3), z by its scale.x (2) and turned onto -x.
    ExpectNear(Result(bender).vertices()[0], Vector3(-2, 3, 4), 1e-5f);
    ExpectNear(Result(bender).vertices()[1], Vector3(0, 0, 6), 1e-5f);
    ExpectNear(Result(bender).normals()[0], Vector3(0, 1, 0), 1e-5f);
    // SetInterval raised the flag, and Compute has cleared it.
    EXPECT_FALSE(bender.isDirty);
}

TEST_F(MeshBenderTest, FillOnceWrapsOnALoopAndStopsAtTheEndOtherwise) {
    struct Case {
        bool isLoop;
        float expectedZ;
    };
    // The far vertices are at 9 + 3 = 12 on a spline of length 10: the loop wraps them to 2, the
    // open spline holds them at 10.
    for (const Case c : {Case{true, 2.0f}, Case{false, 10.0f}}) {
        Spline& spline = StraightSpline();
        spline.isLoop = c.isLoop;  // as level data sets it: the flag alone, no node binding
        MeshBender& bender = NewBender();
        auto mesh = std::make_shared<Mesh>();
        // The last two vertices share x = 3 but differ in y, so both must come out at the same z.
        mesh->SetVertices(std::vector<Vector3>{{0, 0, 0}, {3, 0, 0}, {3, 1, 0}});
        mesh->SetNormals(std::vector<Vector3>(3, Vector3(0, 1, 0)));
        mesh->SetTriangles(std::vector<int>{0, 1, 2});
        bender.SetSource(Prepared(mesh));
        bender.SetMode(FillingMode::Once);
        bender.SetInterval(&spline, 9.0f);
        bender.Compute();
        EXPECT_NEAR(Result(bender).vertices()[0].z, 9.0f, 1e-5f) << c.isLoop;
        EXPECT_NEAR(Result(bender).vertices()[1].z, c.expectedZ, 1e-5f) << c.isLoop;
        EXPECT_NEAR(Result(bender).vertices()[2].z, c.expectedZ, 1e-5f) << c.isLoop;
    }
}

// Roll, scale and up vector differ from node to node, so an error in how samples are looked up or
// blended shows in the bent vertices, not just in their distance along the path.
TEST_F(MeshBenderTest, FillOnceMatchesTheStraightforwardFillOnACurvedRolledSpline) {
    auto owned = std::make_unique<Spline>();
    owned->nodes = {Node(Vector3(0, 0, 0), Vector3(2, 1, 3)), Node(Vector3(4, 2, 8), Vector3(7, 2, 10)),
                    Node(Vector3(2, -1, 15), Vector3(0, -2, 18)), Node(Vector3(-3, 0, 20), Vector3(-5, 1, 22))};
    owned->nodes[1]->SetRoll(40.0f);
    owned->nodes[2]->SetScale(Vector2(1.5f, 0.5f));
    owned->nodes[3]->SetUp(Vector3(0.3f, 1, 0));
    Spline& spline = static_cast<Spline&>(scene.CreateObject("Spline").AddComponent(std::move(owned)));

    // Irregular vertices: repeated and unique x values, some beyond the spline's end.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<float> xs;
    // Forty values about 0.7 apart, from roughly 0 to 27.3, each shifted by at most 0.01 so the
    // spacing is uneven.
    for (int i = 0; i < 40; ++i) xs.push_back(0.7f * static_cast<float>(i) + 0.01f * unit(random));
    auto mesh = std::make_shared<Mesh>();
    std::vector<Vector3> positions, normals;
    std::vector<Vector2> uv;
    for (int i = 0; i < 600; ++i) {
        // The index runs through the 40 values again and again, so 600 vertices put 15 on each x,
        // with different y and z.
        positions.emplace_back(xs[static_cast<std::size_t>(i) % xs.size()], unit(random), unit(random));
        normals.push_back(glm::normalize(Vector3(unit(random), unit(random), unit(random)) + Vector3(0, 0.1f, 0)));
        uv.emplace_back(unit(random), unit(random));
    }
    std::vector<int> triangles;
    // Gives 200 separate triangles that share no vertex.
    for (int i = 0; i + 2 < 600; i += 3) triangles.insert(triangles.end(), {i, i + 1, i + 2});
    mesh->SetVertices(std::move(positions));
    mesh->SetNormals(std::move(normals));
    mesh->SetUVs(0, std::move(uv));
    mesh->SetTriangles(triangles);
    const SourceMesh source = Prepared(mesh, Vector3(1.2f, -0.8f, 1), Math::Euler(10, 20, 30));

    for (bool loop : {false, true}) {
        spline.isLoop = loop;
        // Starting at 0.9 of the length pushes much of the mesh past the end, which exercises the
        // wrap on the loop and the hold on the open spline.
        for (float start : {0.0f, 7.5f, spline.Length() * 0.9f}) {
            // A new bender per case keeps an earlier fill from influencing the next.
            MeshBender& bender = NewBender();
            bender.SetSource(source);
            bender.SetMode(FillingMode::Once);
            bender.SetInterval(&spline, start);
            bender.Compute();

            const ReferenceFill expected = FillOnceByTheBook(bender.Source(), spline, start);
            Mesh reference;
            // `expected` is const while Update takes pointers to writable lists, so it gets
            // copies.
            std::vector<Vector3> referencePositions = expected.positions;
            std::vector<Vector3> referenceNormals = expected.normals;
            // The reference passes through the same Update step, so tangents and bounds can be
            // compared too, not just positions and normals.
            MeshUtility::Update(reference, *mesh, nullptr, &referencePositions, &referenceNormals);
            const Mesh& actual = Result(bender);
            ASSERT_EQ(actual.vertexCount(), reference.vertexCount());
            const std::string what = "loop " + std::to_string(loop) + " start " + std::to_string(start);
            for (int i = 0; i < actual.vertexCount(); ++i) {
                const auto k = static_cast<std::size_t>(i);
                const std::string at = what + " vertex " + std::to_string(i);
                ExpectNear(actual.vertices()[k], reference.vertices()[k], 1e-5f, at + " position");
                ExpectNear(actual.normals()[k], reference.normals()[k], 1e-5f, at + " normal");
                ExpectNear(Vector3(actual.tangents()[k]), Vector3(reference.tangents()[k]), 1e-5f, at + " tangent");
                EXPECT_EQ(actual.tangents()[k].w, reference.tangents()[k].w) << what;
            }
            ExpectNear(actual.bounds().center, reference.bounds().center, 1e-5f, what);
            ExpectNear(actual.bounds().extents, reference.bounds().extents, 1e-5f, what);
            EXPECT_EQ(actual.triangles(), reference.triangles());
            EXPECT_EQ(actual.uv(0), mesh->uv(0));
        }
    }
}

TEST_F(MeshBenderTest, FillOnceAlongOneCurveHoldsWhatLiesPastItsEndAtTheEnd) {
    auto curve = std::make_shared<CubicBezierCurve>(Node(Vector3(0, 0, 0), Vector3(0, 0, 2)),
                                                    Node(Vector3(0, 0, 10), Vector3(0, 0, 12)));
    MeshBender& bender = NewBender();
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices(std::vector<Vector3>{{1, 0, 0}, {4, 0, 0}, {4, 1, 0}, {13, 0, 0}});
    mesh->SetNormals(std::vector<Vector3>(4, Vector3(0, 1, 0)));
    mesh->SetTriangles(std::vector<int>{0, 1, 2, 1, 3, 2});
    bender.SetSource(Prepared(mesh));
    bender.SetMode(FillingMode::Once);
    // This overload takes no start or end: the fill begins at distance 0 of the curve.
    bender.SetInterval(curve);
    bender.Compute();
    // Distances from the source's smallest x: 0, 3, 3 and 12, the last held at the length 10.
    const std::vector<Vector3>& bent = Result(bender).vertices();
    ExpectNear(bent[0], Vector3(0, 0, 0), 1e-4f, "at the start");
    ExpectNear(bent[1], Vector3(0, 0, 3), 1e-4f, "along");
    ExpectNear(bent[2], Vector3(0, 1, 3), 1e-4f, "lifted");
    ExpectNear(bent[3], Vector3(0, 0, 10), 1e-4f, "past the end");
}

TEST_F(MeshBenderTest, RefillsRewriteFacesAndTextureSetsOnlyAfterAChange) {
    Spline& spline = StraightSpline();
    auto mesh = Strip(6);
    MeshBender& bender = NewBender();
    bender.SetSource(Prepared(mesh));
    bender.SetMode(FillingMode::Once);

    // What a fresh update from the source gives for the current interval.
    auto expectFresh = [&](const std::string& what) {
        // The bender's own bent positions and normals are fed back in, so this judges faces,
        // texture coordinates and tangents and says nothing about where the vertices lie.
        Mesh reference;
        Mesh previous = Result(bender);
        std::vector<Vector3> positions = previous.vertices();
        std::vector<Vector3> normals = previous.normals();
        MeshUtility::Update(reference, *mesh, nullptr, &positions, &normals);
        const Mesh& actual = Result(bender);
        EXPECT_EQ(actual.triangles(), reference.triangles()) << what;
        EXPECT_EQ(actual.uv(0), reference.uv(0)) << what;
        EXPECT_EQ(actual.tangents(), reference.tangents()) << what;
    };
    // Moves on with each refill, because SetInterval ignores a repeated interval. The last of the
    // four fills starts at 1.25 and ends at 7.25, still inside the length of 10.
    float start = 0.5f;
    auto refill = [&] {
        bender.SetInterval(&spline, start);
        bender.Compute();
        start += 0.25f;
    };
    refill();
    // This is the first fill that finds the faces and texture sets already in place from an
    // earlier one.
    refill();
    expectFresh("second fill");

    // The source mesh's own faces and texture coordinates change.
    std::vector<Vector2> uv = mesh->uv(0);
    for (Vector2& t : uv) t = Vector2(t.y, 2.0f * t.x);
    mesh->SetUVs(0, std::move(uv));
    std::vector<int> triangles = mesh->triangles();
    // Keeps the number of indices but changes their order, so a check of the count alone would
    // miss the change.
    std::reverse(triangles.begin(), triangles.end());
    mesh->SetTriangles(std::move(triangles));
    refill();
    expectFresh("after the source changed");

    // Somebody else writes the result mesh between two fills.
    bender.result()->SetUVs(0, std::vector<Vector2>(bender.result()->uv(0).size(), Vector2(0.25f)));
    // The source is unchanged this time; the fill has to notice the foreign write and bring the
    // source's coordinates back.
    refill();
    expectFresh("after the result was written elsewhere");
}

TEST_F(MeshBenderTest, SetIntervalIgnoresStartsOutsideAndRepeats) {
    Spline& spline = StraightSpline();
    MeshBender& bender = NewBender();
    bender.SetInterval(&spline, 2.0f, 8.0f);
    EXPECT_TRUE(bender.isDirty);
    bender.isDirty = false;

    // The same interval again, a start equal to the length and a negative start are all dropped
    // without an error, leaving 2 to 8 in place.
    bender.SetInterval(&spline, 2.0f, 8.0f);
    bender.SetInterval(&spline, spline.Length());
    bender.SetInterval(&spline, -0.5f);
    EXPECT_FALSE(bender.isDirty);
    EXPECT_EQ(bender.intervalStart(), 2.0f);
    EXPECT_EQ(bender.intervalEnd(), 8.0f);

    // Unlike a bad start, a bad end throws, with the value in the message: 1 lies before the start
    // of 3, and 10.5 lies past the length of 10. The default end is accepted in the calls above.
    EXPECT_EQ(ErrorText<std::out_of_range>([&] { bender.SetInterval(&spline, 3.0f, 1.0f); }),
              "interval end must be 0 or greater than interval start, and lesser than spline length (was 1)");
    EXPECT_EQ(ErrorText<std::out_of_range>([&] { bender.SetInterval(&spline, 3.0f, 10.5f); }),
              "interval end must be 0 or greater than interval start, and lesser than spline length (was 10.5)");
    // A missing path throws in both overloads, the spline's and the curve's.
    EXPECT_THROW(bender.SetInterval(nullptr, 1.0f), std::invalid_argument);
    bender.SetInterval(spline.GetCurves()[0]);
    EXPECT_THROW(bender.SetInterval(std::shared_ptr<CubicBezierCurve>()), std::invalid_argument);
}

TEST_F(MeshBenderTest, TheFollowedSplineAndCurveMakeItDirty) {
    Spline& spline = StraightSpline();
    MeshBender& bender = NewBender();
    bender.SetInterval(&spline, 1.0f);
    // Reset because SetInterval itself raises the flag; otherwise the check below would pass
    // without any notice from the spline.
    bender.isDirty = false;
    spline.nodes[1]->SetPosition(Vector3(0, 1, 10));
    EXPECT_TRUE(bender.isDirty);

    // Following a curve replaces the spline: the bender lets go of it and reacts to the curve's
    // own changes from here on.
    bender.SetInterval(spline.GetCurves()[0]);
    EXPECT_FALSE(bender.useSpline());
    EXPECT_EQ(bender.spline(), nullptr);
    bender.isDirty = false;
    spline.nodes[1]->SetPosition(Vector3(0, 2, 10));
    EXPECT_TRUE(bender.isDirty);

    // A destroyed bender no longer listens.
    scene.Destroy(bender.sceneObject());
    // Lets a frame pass after the destroy request before the listeners are counted.
    Frame();
    spline.nodes[1]->SetPosition(Vector3(0, 3, 10));
    EXPECT_EQ(spline.GetCurves()[0]->Changed.Count(), 1u);  // the spline's own listener only
}

TEST_F(MeshBenderTest, AnEqualSourceKeepsThePreparedDataAndStartsNoBuild) {
    Spline& spline = StraightSpline();
    MeshBender& bender = NewBender();
    auto mesh = Strip(3);
    bender.SetSource(Prepared(mesh));
    bender.SetMode(FillingMode::Once);
    bender.SetInterval(&spline, 1.0f);
    bender.Compute();
    bender.isDirty = false;

    // This new source carries no vertex data, but it matches the current one in mesh, rotation and
    // scale. The bender therefore keeps the source it has, along with the prepared vertices.
    bender.SetSource(SourceMesh::Build(mesh).Rotate(Math::Identity()).Scale(1, 1, 1));
    EXPECT_FALSE(bender.isDirty);
    ASSERT_TRUE(bender.Source().Vertices());
    bender.Compute();
    EXPECT_FALSE(bender.buildData);
    // A running build shows up in the scene as an object with this name prefix, so a count of 0
    // means none was started.
    EXPECT_EQ(CountObjects("ThreadAdapter-"), 0);
    EXPECT_EQ(Result(bender).vertexCount(), mesh->vertexCount());
}

TEST_F(MeshBenderTest, TheFirstFillBuildsInTheBackgroundAndTheFirstFillAfterTheHandBackBends) {
    Spline& spline = StraightSpline();
    MeshBender& bender = NewBender();
    auto mesh = Strip(4);
    bender.SetSource(SourceMesh::Build(mesh).Rotate(Math::Identity()).Scale(1, 1, 1));
    bender.SetMode(FillingMode::Once);
    bender.SetInterval(&spline, 1.0f);

    // With no vertices prepared, this fill starts the build and returns without bending; buildData
    // stays set while the build runs.
    bender.Compute();
    EXPECT_TRUE(bender.buildData);
    EXPECT_EQ(CountObjects("ThreadAdapter-"), 1);
    EXPECT_EQ(Result(bender).vertexCount(), 0);

    // Fills while it runs change nothing and start nothing.
    bender.SetInterval(&spline, 2.0f);
    bender.Compute();
    EXPECT_EQ(CountObjects("ThreadAdapter-"), 1);
    EXPECT_EQ(Result(bender).vertexCount(), 0);

    // The finished data is handed back while frames run, so the test has to keep the loop going.
    FramesUntil([&] { return !bender.buildData; });
    EXPECT_FALSE(bender.buildData);
    ASSERT_TRUE(bender.Source().Vertices());
    // The strip spans x from 0 to 4.
    EXPECT_EQ(bender.Source().Length(), 4.0f);
    EXPECT_EQ(CountObjects("ThreadAdapter-"), 0);
    EXPECT_EQ(Result(bender).vertexCount(), 0);  // the hand-back marks nothing dirty

    // The data is there now, but the result stays empty until someone asks for another fill.
    bender.SetInterval(&spline, 3.0f);
    bender.Compute();
    ASSERT_EQ(Result(bender).vertexCount(), mesh->vertexCount());
    EXPECT_NEAR(Result(bender).vertices()[0].z, 3.0f, 1e-5f);
    EXPECT_EQ(Result(bender).triangles(), mesh->triangles());
}

// Mirroring along one axis flips the winding of a triangle and a second mirror flips it back. So
// one or three negative scales need the reversed list, while none or two keep the mesh's own
// order.
TEST_F(MeshBenderTest, AnOddNumberOfMirrorsTurnsTheTrianglesAround) {
    auto mesh = Strip(2);
    const std::vector<int> reversed = MeshUtility::GetReversedTriangles(*mesh);
    struct Case {
        Vector3 scale;
        bool reverses;
    };
    for (const Case c : {Case{{-1, 1, 1}, true}, Case{{-1, -1, -1}, true}, Case{{-1, -1, 1}, false}, Case{{1, 1, 1}, false}}) {
        SourceMesh source = SourceMesh::Build(mesh).Rotate(Math::Identity()).Scale(c.scale);
        source.BuildData();
        // The triangles are ready as soon as BuildData returns, without running any frame.
        ASSERT_TRUE(source.Triangles());
        EXPECT_EQ(*source.Triangles(), c.reverses ? reversed : mesh->triangles())
            << c.scale.x << " " << c.scale.y << " " << c.scale.z;
    }
    // The loop started four builds; their objects must be gone before the test ends.
    FramesUntil([&] { return CountObjects("ThreadAdapter-") == 0; });
}

TEST_F(MeshBenderTest, AFailedBuildIsLoggedAndTheNextFillTriesAgain) {
    // Created before the fill so that the failure logged later is captured.
    engine::LogCapture capture;
    Spline& spline = StraightSpline();
    MeshBender& bender = NewBender();
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices(std::vector<Vector3>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});  // no normals
    bender.SetSource(SourceMesh::Build(mesh).Rotate(Math::Identity()).Scale(1, 1, 1));
    bender.SetMode(FillingMode::Once);
    bender.SetInterval(&spline, 1.0f);

    bender.Compute();
    // A failed build also clears buildData, otherwise this wait could not end through success or
    // failure alike.
    FramesUntil([&] { return !bender.buildData; });
    EXPECT_FALSE(bender.buildData);
    EXPECT_FALSE(bender.Source().Vertices());
    EXPECT_TRUE(capture.ContainsFragment("Preparing a source mesh for bending failed: Source mesh has 3 vertices but 0 normals"));
    EXPECT_EQ(CountObjects("ThreadAdapter-"), 0);

    // The source still has no vertices and no build is pending, so this fill starts a second one.
    bender.Compute();
    EXPECT_TRUE(bender.buildData);
    EXPECT_EQ(CountObjects("ThreadAdapter-"), 1);
    // The second build fails the same way; waiting for it leaves nothing running at the end of the
    // test.
    FramesUntil([&] { return !bender.buildData; });
}

TEST_F(MeshBenderTest, ASourceReplacedDuringItsBuildIsBuiltAfresh) {
    Spline& spline = StraightSpline();
    MeshBender& bender = NewBender();
    // The strips have 6 and 12 vertices, so the size of the prepared data shows which mesh it came
    // from.
    auto first = Strip(2);
    auto second = Strip(5);
    bender.SetSource(SourceMesh::Build(first).Rotate(Math::Identity()).Scale(1, 1, 1));
    bender.SetMode(FillingMode::Once);
    bender.SetInterval(&spline, 1.0f);
    bender.Compute();
    ASSERT_TRUE(bender.buildData);

    bender.SetSource(SourceMesh::Build(second).Rotate(Math::Identity()).Scale(1, 1, 1));
    // The first build still runs to its end and clears buildData, but its outcome is discarded
    // because the source has changed meanwhile.
    FramesUntil([&] { return !bender.buildData; });
    EXPECT_FALSE(bender.buildData);
    EXPECT_FALSE(bender.Source().Vertices());  // the first mesh's data never lands on the second

    // Replacing the source did not start a build by itself; this fill does, now for the second
    // mesh.
    bender.Compute();
    FramesUntil([&] { return !bender.buildData; });
    ASSERT_TRUE(bender.Source().Vertices());
    EXPECT_EQ(bender.Source().Vertices()->size(), static_cast<std::size_t>(second->vertexCount()));
}

TEST_F(MeshBenderTest, ABenderDestroyedDuringItsBuildIsLeftAlone) {
    Spline& spline = StraightSpline();
    MeshBender& bender = NewBender();
    bender.SetSource(SourceMesh::Build(Strip(2)).Rotate(Math::Identity()).Scale(1, 1, 1));
    bender.SetMode(FillingMode::Once);
    bender.SetInterval(&spline, 1.0f);
    bender.Compute();
    // Destroyed while the build is pending, so the hand-back finds its receiver gone. `bender`
    // must not be used after this.
    scene.Destroy(bender.sceneObject());
    // The build's object must still go away although nobody takes the result.
    FramesUntil([&] { return CountObjects("ThreadAdapter-") == 0; });
    EXPECT_EQ(CountObjects("ThreadAdapter-"), 0);
}

TEST_F(MeshBenderTest, RepeatLaysWholeCopiesAlongTheInterval) {
    Spline& spline = StraightSpline();
    MeshBender& bender = NewBender();
    auto mesh = Strip(3);
    bender.SetSource(Prepared(mesh));
    bender.SetMode(FillingMode::Repeat);
    // With no end given, the interval runs to the end of the spline. 9.5 / 3 is about 3.17,
    // rounded down to three copies that cover 0.5 to 9.5.
    bender.SetInterval(&spline, 0.5f);  // 9.5 units: three copies of 3
    bender.Compute();

    const Mesh& result = Result(bender);
    // Copies are stored one after another, `n` vertices each. Index n therefore opens the second
    // copy at 0.5 + 3 = 3.5, and 3n - 1 closes the third at 9.5.
    const int n = mesh->vertexCount();
    ASSERT_EQ(result.vertexCount(), 3 * n);
    EXPECT_NEAR(result.vertices()[0].z, 0.5f, 1e-5f);
    EXPECT_NEAR(result.vertices()[static_cast<std::size_t>(n)].z, 3.5f, 1e-5f);
    EXPECT_NEAR(result.vertices()[static_cast<std::size_t>(3 * n - 1)].z, 9.5f, 1e-5f);
    const std::vector<int> triangles = result.triangles();
    ASSERT_EQ(triangles.size(), 3 * mesh->triangles().size());
    // The second copy's faces are the source's with `n` added, so they point at that copy's own
    // vertices.
    EXPECT_EQ(triangles[mesh->triangles().size()], mesh->triangles()[0] + n);
    ASSERT_EQ(result.uv(0).size(), static_cast<std::size_t>(3 * n));
    // Texture coordinates start over in each copy instead of running on along the interval.
    EXPECT_EQ(result.uv(0)[static_cast<std::size_t>(n + 1)], mesh->uv(0)[1]);
}

TEST_F(MeshBenderTest, StretchFillsTheIntervalFromEndToEnd) {
    Spline& spline = StraightSpline();
    MeshBender& bender = NewBender();
    auto mesh = Strip(4);
    bender.SetSource(Prepared(mesh));
    bender.SetMode(FillingMode::StretchToInterval);
    bender.SetInterval(&spline, 2.0f, 6.0f);
    bender.Compute();
    const Mesh& result = Result(bender);
    EXPECT_NEAR(result.vertices().front().z, 2.0f, 1e-5f);
    // Index 4 is the lower vertex of the third pair. In numbers: 2 + (2 / 4) * (6 - 2) = 4.
    EXPECT_NEAR(result.vertices()[4].z, 4.0f, 1e-5f);  // x = 2 of 4: halfway
    EXPECT_NEAR(result.vertices().back().z, 6.0f, 1e-5f);

    // On a single curve the interval is its whole length, so the strip of length 4 is stretched to
    // 10.
    bender.SetInterval(spline.GetCurves()[0]);
    bender.Compute();
    EXPECT_NEAR(Result(bender).vertices().back().z, 10.0f, 1e-4f);
}

TEST_F(MeshBenderTest, ModesOtherThanOnceNeedAPreparedSource) {
    Spline& spline = StraightSpline();
    MeshBender& bender = NewBender();
    bender.SetSource(SourceMesh::Build(Strip(2)).Rotate(Math::Identity()).Scale(1, 1, 1));
    bender.SetInterval(&spline, 1.0f);
    bender.SetMode(FillingMode::Repeat);
    // Where a Once fill would start a background build for a raw source, Repeat throws and leaves
    // nothing pending, as the two checks below confirm.
    EXPECT_THROW(bender.Compute(), std::logic_error);
    EXPECT_FALSE(bender.buildData);
    EXPECT_EQ(CountObjects("ThreadAdapter-"), 0);
}
