/*
 * Checks a cubic curve between two spline nodes: its sample table, the lookups by time and
 * distance, and its link to the nodes. The nodes supply the control points, and a change to one
 * raises an event on which the curve rebuilds its table and raises its own Changed. The tests
 * therefore write to a node and read the curve straight afterwards, with no update call in
 * between. Others count the listeners on a node to see that the curve lets go of it when
 * reconnected or destroyed.
 */
#include "curves/CubicBezierCurve.h"
#include "CurveTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

using engine::Vector2;
using engine::Vector3;

using curve_test::ErrorText;
using curve_test::Node;

namespace {

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Straight along +z from 0 to 10, control points on the line.
class StraightCurveTest : public ::testing::Test {
protected:
    // The nodes are declared before the curve because members are initialised in this order, and
    // the curve needs both. The end's incoming control point mirrors its direction: 2 * 10 - 12 =
    // 8, so the four points lie at z = 0, 2, 8 and 10.
    std::shared_ptr<SplineNode> start = Node(Vector3(0, 0, 0), Vector3(0, 0, 2));
    std::shared_ptr<SplineNode> end = Node(Vector3(0, 0, 10), Vector3(0, 0, 12));
    CubicBezierCurve curve{start, end};
};

}  // namespace

TEST_F(StraightCurveTest, TableHasThirtyLoopSamplesThenTheEnd) {
    EXPECT_EQ(CubicBezierCurve::STEP_COUNT, 30);
    EXPECT_EQ(CubicBezierCurve::T_STEP, 0.033333335f);

    const auto& samples = curve.Samples();
    // One more step from 0.96666706 would land just past 1, so the stepping yields 30 samples, and
    // the end is added at exactly 1. Without that sample the table would stop short of the end
    // node.
    ASSERT_EQ(samples.size(), 31u);
    EXPECT_EQ(samples[0].timeInCurve, 0.0f);
    EXPECT_EQ(samples[0].distanceInCurve, 0.0f);
    EXPECT_EQ(samples[1].timeInCurve, 0.033333335f);
    // Accumulated in single precision, not 29/30.
    EXPECT_EQ(samples[29].timeInCurve, 0.96666706f);
    EXPECT_EQ(samples[30].timeInCurve, 1.0f);
    EXPECT_EQ(samples[30].distanceInCurve, curve.Length());
    ExpectNear(samples[30].location, Vector3(0, 0, 10));

    double polyline = 0.0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        EXPECT_GT(samples[i].timeInCurve, samples[i - 1].timeInCurve);
        EXPECT_GE(samples[i].distanceInCurve, samples[i - 1].distanceInCurve);
        polyline += glm::distance(samples[i - 1].location, samples[i].location);
    }
    EXPECT_NEAR(curve.Length(), polyline, 1e-4);
}

TEST_F(StraightCurveTest, LengthIsTheNodeDistance) { EXPECT_NEAR(curve.Length(), 10.0f, 1e-5f); }

TEST_F(StraightCurveTest, DistanceLookupsAtTheEndsReturnTheEndSamples) {
    const auto& samples = curve.Samples();
    const CurveSample first = curve.GetSampleAtDistance(0.0f);
    EXPECT_EQ(first, samples.front());
    EXPECT_EQ(first.location, samples.front().location);

    EXPECT_EQ(curve.GetSampleAtDistance(curve.Length()), samples.back());

    // Distance and time do not run in step, even on a straight line: at time 0.25 this curve has
    // only reached z = 2.125. A lookup that took 2.5 of 10 as a quarter of the time would fail
    // here.
    const CurveSample middle = curve.GetSampleAtDistance(2.5f);
    ExpectNear(middle.location, Vector3(0, 0, 2.5f), 1e-4f);
    EXPECT_FLOAT_EQ(middle.distanceInCurve, 2.5f);
    ExpectNear(middle.tangent, Vector3(0, 0, 1));
}

TEST_F(StraightCurveTest, TimeLookups) {
    EXPECT_EQ(curve.GetSample(0.0f), curve.Samples().front());
    EXPECT_EQ(curve.GetSample(1.0f), curve.Samples().back());
    const CurveSample half = curve.GetSample(0.5f);
    EXPECT_FLOAT_EQ(half.timeInCurve, 0.5f);
    ExpectNear(half.location, curve.GetLocation(0.5f), 1e-4f);
}

TEST_F(StraightCurveTest, LookupsOutsideTheCurveFailWithTheirValues) {
    EXPECT_EQ(ErrorText<std::invalid_argument>([&] { curve.GetSampleAtDistance(11.0f); }),
              "Distance must be positive and less than curve length. Length = 10, given distance was 11");
    // The bounds have no slack: a caller whose distance falls below 0 by rounding has to clamp it
    // first.
    EXPECT_EQ(ErrorText<std::invalid_argument>([&] { curve.GetSampleAtDistance(-1e-05f); }),
              "Distance must be positive and less than curve length. Length = 10, given distance was -1e-05");
    EXPECT_EQ(ErrorText<std::invalid_argument>([&] { curve.GetSample(1.5f); }),
              "Time must be between 0 and 1 (was 1.5).");
    EXPECT_EQ(ErrorText<std::invalid_argument>([&] { curve.GetSample(-0.1f); }),
              "Time must be between 0 and 1 (was -0.1).");
    // A value no sample reaches (NaN passes the range check) finds nothing.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Comparisons with NaN are false, so neither bound refuses it and no sample matches. That is
    // why the error type differs from the range errors above.
    EXPECT_EQ(ErrorText<std::runtime_error>([&] { curve.GetSampleAtDistance(nan); }), "Can't find curve samples.");
    EXPECT_EQ(ErrorText<std::runtime_error>([&] { curve.GetSample(nan); }), "Can't find curve samples.");
}

TEST(CubicBezierCurveTest, ValuesFollowTheControlPoints) {
    // The end node's incoming control point is the mirror of its direction: (2, 0, 1).
    auto start = Node(Vector3(0, 0, 0), Vector3(1, 0, 0));
    auto end = Node(Vector3(2, 0, 2), Vector3(2, 0, 3));
    start->SetUp(Vector3(0, 1, 0));
    end->SetUp(Vector3(1, 0, 0));
    start->SetScale(Vector2(1, 2));
    end->SetScale(Vector2(3, 4));
    start->SetRoll(10.0f);
    end->SetRoll(30.0f);
    CubicBezierCurve curve(start, end);

    ExpectNear(curve.GetLocation(0.0f), Vector3(0, 0, 0));
    // With control points (0, 0), (1, 0), (2, 1) and (2, 2) in x and z, the weights at 0.5 are 1,
    // 3, 3 and 1 eighths: x = (3 + 6 + 2) / 8 = 1.375 and z = (3 + 2) / 8 = 0.625.
    ExpectNear(curve.GetLocation(0.5f), Vector3(1.375f, 0, 0.625f));
    ExpectNear(curve.GetLocation(1.0f), Vector3(2, 0, 2));
    ExpectNear(curve.GetTangent(0.0f), Vector3(1, 0, 0));
    ExpectNear(curve.GetTangent(0.5f), Vector3(std::sqrt(0.5f), 0, std::sqrt(0.5f)));
    ExpectNear(curve.GetTangent(1.0f), Vector3(0, 0, 1));

    // The blend is linear and not normalised: this up vector is about 0.79 long, so code that
    // needs a unit vector must normalise it.
    ExpectNear(curve.GetUp(0.25f), Vector3(0.25f, 0.75f, 0));
    EXPECT_EQ(curve.GetScale(0.5f), Vector2(2, 3));
    EXPECT_FLOAT_EQ(curve.GetRoll(0.5f), 20.0f);
    // Blends stop at the nodes.
    EXPECT_EQ(curve.GetUp(2.0f), Vector3(1, 0, 0));
    EXPECT_EQ(curve.GetScale(-1.0f), Vector2(1, 2));
    EXPECT_EQ(curve.GetRoll(2.0f), 30.0f);
    EXPECT_EQ(curve.GetRoll(-1.0f), 10.0f);

    const CurveSample last = curve.Samples().back();
    EXPECT_EQ(last.roll, 30.0f);
    EXPECT_EQ(last.scale, Vector2(3, 4));
}

TEST(CubicBezierCurveTest, ZeroLengthCurveReportsLengthZero) {
    auto start = Node(Vector3(0, 0, 0), Vector3(0, 0, 0));
    auto end = Node(Vector3(0, 0, 0), Vector3(0, 0, 0));
    CubicBezierCurve curve(start, end);
    EXPECT_EQ(curve.Length(), 0.0f);
    // The samples all share distance 0 here, so the lookup must settle on one without dividing by
    // the zero gap between them.
    EXPECT_EQ(curve.GetSampleAtDistance(0.0f), curve.Samples().front());
    EXPECT_EQ(ErrorText<std::invalid_argument>([&] { curve.GetSampleAtDistance(0.1f); }),
              "Distance must be positive and less than curve length. Length = 0, given distance was 0.1");
}

TEST_F(StraightCurveTest, NodeWritesRecomputeOnlyOnChange) {
    int changed = 0;
    curve.Changed.Subscribe([&] { ++changed; });

    start->SetPosition(start->Position());
    end->SetRoll(end->Roll());
    EXPECT_EQ(changed, 0);

    // Each write rebuilds the curve, so two events are due. Between them the direction is still at
    // 12, which mirrors to a control point at 28, beyond the end; the length is right only after
    // the second write.
    end->SetPosition(Vector3(0, 0, 20));
    end->SetDirection(Vector3(0, 0, 22));
    EXPECT_EQ(changed, 2);
    EXPECT_NEAR(curve.Length(), 20.0f, 1e-4f);
    ExpectNear(curve.Samples().back().location, Vector3(0, 0, 20));
    EXPECT_EQ(curve.Samples().size(), 31u);
}

TEST(CubicBezierCurveTest, SharedNodeRecomputesBothCurves) {
    auto a = Node(Vector3(0, 0, 0), Vector3(0, 0, 1));
    auto b = Node(Vector3(0, 0, 3), Vector3(0, 0, 4));
    auto c = Node(Vector3(0, 0, 6), Vector3(0, 0, 7));
    CubicBezierCurve first(a, b);
    CubicBezierCurve second(b, c);

    // This node ends one curve and starts the other, so a single write has to reach two listeners
    // for the joint to stay closed.
    b->SetPosition(Vector3(0, 4, 3));

    ExpectNear(first.Samples().back().location, Vector3(0, 4, 3));
    ExpectNear(second.Samples().front().location, Vector3(0, 4, 3));
}

TEST_F(StraightCurveTest, ConnectingMovesTheSubscription) {
    int changed = 0;
    curve.Changed.Subscribe([&] { ++changed; });
    auto newEnd = Node(Vector3(0, 0, 5), Vector3(0, 0, 6));
    auto newStart = Node(Vector3(0, 0, 1), Vector3(0, 0, 2));

    curve.ConnectEnd(newEnd);
    curve.ConnectStart(newStart);
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(curve.N1(), newStart);
    EXPECT_EQ(curve.N2(), newEnd);
    EXPECT_NEAR(curve.Length(), 4.0f, 1e-5f);
    // The curve was the one listener on these nodes, so a count of 0 shows that it left them; a
    // leftover subscription would make the writes below raise Changed again.
    EXPECT_EQ(start->Changed.Count(), 0u);
    EXPECT_EQ(end->Changed.Count(), 0u);

    end->SetPosition(Vector3(0, 0, 50));
    start->SetPosition(Vector3(0, 0, -50));
    EXPECT_EQ(changed, 2);

    newEnd->SetRoll(5.0f);
    EXPECT_EQ(changed, 3);
}

TEST(CubicBezierCurveTest, DestroyedCurveStopsListening) {
    auto a = Node(Vector3(0, 0, 0), Vector3(0, 0, 1));
    auto b = Node(Vector3(0, 0, 3), Vector3(0, 0, 4));
    {
        CubicBezierCurve curve(a, b);
        EXPECT_EQ(a->Changed.Count(), 1u);
        EXPECT_EQ(b->Changed.Count(), 1u);
    }
    // The curve is destroyed at the closing brace, and its subscriptions have to end there,
    // because the nodes live on.
    EXPECT_EQ(a->Changed.Count(), 0u);
    EXPECT_EQ(b->Changed.Count(), 0u);
    b->SetPosition(Vector3(1, 2, 3));  // would reach the destroyed curve otherwise
}

TEST(CubicBezierCurveTest, MissingNodeIsRefused) {
    auto a = Node(Vector3(0, 0, 0), Vector3(0, 0, 1));
    EXPECT_THROW(CubicBezierCurve(a, nullptr), std::invalid_argument);
    EXPECT_THROW(CubicBezierCurve(nullptr, a), std::invalid_argument);
    // A constructor that throws does not get its destructor run, so a subscription made before the
    // null check could stay behind on the valid node.
    EXPECT_EQ(a->Changed.Count(), 0u);

    CubicBezierCurve curve(a, Node(Vector3(0, 0, 3), Vector3(0, 0, 4)));
    EXPECT_THROW(curve.ConnectEnd(nullptr), std::invalid_argument);
    // The refused call leaves the old end in place, so the curve still has two nodes.
    EXPECT_NE(curve.N2(), nullptr);
}
