/*
 * Checks the samples taken along a curve: blending two of them, comparing them, deriving a
 * rotation from tangent, up vector and roll, and bending a mesh vertex onto one. Nearly all cases
 * build samples by hand from round numbers, so the expected values can be worked out on paper; the
 * last takes its sample from a real curve. A rotation is computed on the first Rotation() call and
 * stored in that sample, even a const one, so the order of reads, copies and edits decides the
 * result.
 */
#include "curves/CubicBezierCurve.h"
#include "curves/CurveSample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;
namespace Math = engine::Math;

namespace {

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-5f) {
    // Comparing axis by axis lets a failure name the axis that is off.
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Faces +z with +y up. At zero roll a vertex's y then goes to +y and its z to -x.
CurveSample Forward(Vector3 location, Vector2 scale, float roll) {
    return CurveSample(location, Vector3(0, 0, 1), Vector3(0, 1, 0), scale, roll, 0.0f, 0.0f);
}

}  // namespace

TEST(CurveSampleTest, LerpBlendsAndClamps) {
    const CurveSample a(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector2(1, 1), 0.0f, 0.0f, 0.0f);
    const CurveSample b(Vector3(2, 4, 6), Vector3(0, 0, 1), Vector3(0, 0, 1), Vector2(3, 5), 90.0f, 8.0f, 1.0f);

    // Halfway, the scale is (1+3)/2 = 2 and (1+5)/2 = 3. The raw tangent (0.5, 0, 0.5) is divided
    // by its length, giving about 0.7071 on x and z.
    const CurveSample mid = CurveSample::Lerp(a, b, 0.5f);
    EXPECT_EQ(mid.location, Vector3(1, 2, 3));
    ExpectNear(mid.tangent, Vector3(std::sqrt(0.5f), 0, std::sqrt(0.5f)));  // renormalised
    // Unlike the tangent, the up vector keeps its blended length of about 0.707.
    EXPECT_EQ(mid.up, Vector3(0, 0.5f, 0.5f));
    EXPECT_EQ(mid.scale, Vector2(2, 3));
    EXPECT_EQ(mid.roll, 45.0f);
    EXPECT_EQ(mid.distanceInCurve, 4.0f);
    EXPECT_EQ(mid.timeInCurve, 0.5f);
    // A blended sample starts with an uncomputed rotation, which reads as identity.
    EXPECT_EQ(mid.rotation, Math::Identity());

    // The factor is clamped to 0..1, so -3 gives the first sample and 7 the second.
    EXPECT_EQ(CurveSample::Lerp(a, b, -3.0f), a);
    EXPECT_EQ(CurveSample::Lerp(a, b, 7.0f), b);
}

TEST(CurveSampleTest, EqualityToleratesVectorsButNotScalars) {
    const CurveSample base(Vector3(1, 2, 3), Vector3(0, 0, 1), Vector3(0, 1, 0), Vector2(1, 1), 5.0f, 2.0f, 0.5f);
    CurveSample nearby = base;
    nearby.location.x += 5e-6f;  // squared difference 2.5e-11, inside the tolerance
    nearby.scale.y += 5e-6f;
    nearby.rotation = Math::AngleAxis(30.0f, Vector3(1, 0, 0));  // the cache takes no part
    EXPECT_EQ(nearby, base);

    CurveSample far = base;
    // The squared difference is about 4e-10, past the tolerance that let 2.5e-11 through above.
    far.tangent.y += 2e-5f;
    EXPECT_FALSE(far == base);

    CurveSample rolled = base;
    // The very next float above 5 is enough to differ: roll is compared exactly.
    rolled.roll = std::nextafter(5.0f, 6.0f);
    EXPECT_FALSE(rolled == base);

    CurveSample later = base;
    later.distanceInCurve = std::nextafter(2.0f, 3.0f);
    EXPECT_FALSE(later == base);
}

TEST(CurveSampleTest, RotationFacesTheTangentWithTheRolledUp) {
    struct Case {
        Vector3 tangent;
        Vector3 up;
        float roll;
        Vector3 expectedUp;
    };
    const Case cases[] = {
        {Vector3(1, 0, 0), Vector3(0, 1, 0), 0.0f, Vector3(0, 1, 0)},
        {Vector3(0, 0, 1), Vector3(0, 1, 0), 90.0f, Vector3(-1, 0, 0)},
        // An up vector not square to the tangent is straightened.
        {Vector3(0, 0, 1), Vector3(0, 1, 1), 0.0f, Vector3(0, 1, 0)},
    };
    for (const Case& c : cases) {
        const CurveSample sample(Vector3(0), c.tangent, c.up, Vector2(1), c.roll, 0.0f, 0.0f);
        const Quaternion q = sample.Rotation();
        ExpectNear(q * Vector3(0, 0, 1), c.tangent);
        ExpectNear(q * Vector3(0, 1, 0), c.expectedUp);
    }
}

TEST(CurveSampleTest, RotationIsCachedInTheSampleItWasReadOn) {
    CurveSample sample(Vector3(0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector2(1), 0.0f, 0.0f, 0.0f);
    // Copied before the first Rotation() call, so its cache is still empty.
    const CurveSample copyBefore = sample;

    const Quaternion first = sample.Rotation();
    EXPECT_EQ(sample.rotation, first);
    EXPECT_EQ(copyBefore.rotation, Math::Identity());

    // The cache wins over later edits of the sample...
    sample.tangent = Vector3(0, 0, -1);
    EXPECT_EQ(sample.Rotation(), first);
    // ...while an uncomputed copy computes from its own values.
    CurveSample edited = copyBefore;
    edited.tangent = Vector3(0, 0, -1);
    ExpectNear(edited.Rotation() * Vector3(0, 0, 1), Vector3(0, 0, -1));
}

TEST(CurveSampleTest, BentVertexCrossSectionIsScaledAndTurned) {
    const CurveSample sample = Forward(Vector3(1, 2, 3), Vector2(2, 3), 0.0f);
    const MeshVertex vert(Vector3(7, 1, 2), Vector3(0, 0, 1), Vector2(0.25f, 0.75f));

    // In numbers: y is 1 * 3 = 3 and z is 2 * 2 = 4, so the vertex lands at (1 - 4, 2 + 3, 3) =
    // (-3, 5, 3).
    const MeshVertex bent = sample.GetBent(vert);

    // y scaled by scale.y, z by scale.x, then the section's z turns to the left of the curve;
    // the vertex's own x is dropped.
    ExpectNear(bent.position, Vector3(1 - 4, 2 + 3, 3));
    // The normal is turned but not scaled; it stays at unit length.
    ExpectNear(bent.normal, Vector3(-1, 0, 0));
    EXPECT_EQ(bent.uv, Vector2(0.25f, 0.75f));
    EXPECT_EQ(vert.position, Vector3(7, 1, 2));
}

TEST(CurveSampleTest, BentVertexIsRolled) {
    const CurveSample sample = Forward(Vector3(0), Vector2(2, 3), 90.0f);
    const MeshVertex bent = sample.GetBent(MeshVertex(Vector3(0, 1, 2), Vector3(0, 1, 0)));
    // Without roll this vertex would sit at (-4, 3, 0); a roll of 90 puts it half a turn round,
    // and the normal likewise.
    ExpectNear(bent.position, Vector3(4, -3, 0));
    ExpectNear(bent.normal, Vector3(0, -1, 0));
}

TEST(CurveSampleTest, VertexOnTheAxisLandsOnTheSample) {
    auto start = std::make_shared<SplineNode>(Vector3(0, 0, 0), Vector3(1, 0, 0));
    auto end = std::make_shared<SplineNode>(Vector3(2, 1, 2), Vector3(2, 1, 3));
    end->SetScale(Vector2(3, 0.5f));
    end->SetRoll(40.0f);
    CubicBezierCurve curve(start, end);
    const CurveSample sample = curve.GetSampleAtDistance(curve.Length() * 0.6f);

    // With y and z at zero there is no offset for scale or roll to act on, and x is dropped, so
    // the sample's location is left.
    const MeshVertex bent = sample.GetBent(MeshVertex(Vector3(-1.5f, 0, 0), Vector3(1, 0, 0)));

    ExpectNear(bent.position, sample.location);
    // The mesh's x axis runs along the curve.
    ExpectNear(bent.normal, sample.tangent);
}
