/*
 * Exercises a Spline as a scene component: its nodes are set first, adding it to an object builds
 * one curve per neighbouring node pair, and lookups by distance or time are passed on to the right
 * curve. Node writes, loop binding and list edits are then checked for their effect on the curves,
 * the total Length and the events raised. Distances run from 0 to Length, while times run from 0
 * to the last node index, the whole part picking the curve. Requests outside those ranges, or
 * edits that would leave fewer than two nodes, must throw.
 */
#include "curves/Spline.h"
#include "CurveTestSupport.h"

#include "engine/core/Field.h"
#include "engine/core/Math.h"
#include "engine/core/Scene.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using engine::Vector2;
using engine::Vector3;
namespace Math = engine::Math;

using curve_test::ErrorText;
using curve_test::Node;

namespace {

// Compares with == and no tolerance, so two samples match when they come from the same arithmetic,
// not merely from nearby points.
void ExpectSameSample(const CurveSample& actual, const CurveSample& expected) {
    EXPECT_EQ(actual.location, expected.location);
    EXPECT_EQ(actual.tangent, expected.tangent);
    EXPECT_EQ(actual.up, expected.up);
    EXPECT_EQ(actual.scale, expected.scale);
    EXPECT_EQ(actual.roll, expected.roll);
    EXPECT_EQ(actual.distanceInCurve, expected.distanceInCurve);
    EXPECT_EQ(actual.timeInCurve, expected.timeInCurve);
}

// Three nodes: a bend in the xz plane, then a straight run.
class SplineTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto owned = std::make_unique<Spline>();
        // The nodes go in before AddComponent because that call is where the curves get built. A
        // direction is a point in the same space as the position, not an offset: (8, 0, 5) lies 3
        // units along x from (5, 0, 5), which keeps the second curve straight.
        owned->nodes = {Node(Vector3(0, 0, 0), Vector3(0, 0, 3)), Node(Vector3(5, 0, 5), Vector3(8, 0, 5)),
                        Node(Vector3(15, 0, 5), Vector3(18, 0, 5))};
        // The object takes ownership here; the fixture keeps a plain pointer that stays usable
        // while the scene holds the object.
        spline = &static_cast<Spline&>(object.AddComponent(std::move(owned)));
    }

    // Fetches from the current list at each call, so after an insert or removal the same index may
    // give another curve. The index is not checked here, which is why tests assert the curve count
    // first after an edit.
    const CubicBezierCurve& Curve(int i) const { return *spline->GetCurves()[static_cast<std::size_t>(i)]; }

    // Must stay declared before object, whose initialiser calls CreateObject on it; members are
    // initialised in declaration order.
    engine::Scene scene;
    engine::SceneObject& object = scene.CreateObject("Contortion");
    Spline* spline = nullptr;
};

}  // namespace

TEST_F(SplineTest, EnablingBuildsOneCurvePerNodePair) {
    ASSERT_EQ(spline->GetCurves().size(), 2u);
    EXPECT_EQ(Curve(0).N1(), spline->nodes[0]);
    EXPECT_EQ(Curve(0).N2(), spline->nodes[1]);
    EXPECT_EQ(Curve(1).N1(), spline->nodes[1]);
    EXPECT_EQ(spline->Length(), Curve(0).Length() + Curve(1).Length());
    // The straight run goes from x = 5 to x = 15 with y and z unchanged, hence 10.
    EXPECT_NEAR(Curve(1).Length(), 10.0f, 1e-4f);
}

TEST_F(SplineTest, DistanceLookupsAcrossCurveEnds) {
    const float first = Curve(0).Length();
    const CurveSample& firstEnd = Curve(0).Samples().back();

    ExpectSameSample(spline->GetSampleAtDistance(0.0f), Curve(0).Samples().front());
    // Exactly at the end of curve 0: curve 0 answers, at its end.
    ExpectSameSample(spline->GetSampleAtDistance(first), firstEnd);
    // Within 0.0001 past it: still curve 0's end.
    ExpectSameSample(spline->GetSampleAtDistance(first + 0.00005f), firstEnd);
    // Further on: curve 1, with distance and time relative to it.
    const CurveSample onSecond = spline->GetSampleAtDistance(first + 0.5f);
    // Needs a tolerance because first + 0.5 is rounded as a float before the first curve's length
    // is taken off again.
    EXPECT_NEAR(onSecond.distanceInCurve, 0.5f, 1e-4f);
    EXPECT_GT(onSecond.timeInCurve, 0.0f);
    // At Length: the very end of the last curve.
    const CurveSample atEnd = spline->GetSampleAtDistance(spline->Length());
    EXPECT_EQ(atEnd.timeInCurve, 1.0f);
    EXPECT_NEAR(atEnd.location.x, 15.0f, 1e-4f);
}

TEST_F(SplineTest, DistanceOutsideTheSplineFailsWithItsValues) {
    // The length is computed, not a round number, so the expected message is put together with
    // FloatText instead of being written out.
    const float beyond = spline->Length() + 0.25f;
    EXPECT_EQ(ErrorText<std::invalid_argument>([&] { spline->GetSampleAtDistance(beyond); }),
              "Distance must be between 0 and spline length (" + Math::FloatText(spline->Length()) +
                  "). Given distance was " + Math::FloatText(beyond) + ".");
    EXPECT_EQ(ErrorText<std::invalid_argument>([&] { spline->GetSampleAtDistance(-1.0f); }),
              "Distance must be between 0 and spline length (" + Math::FloatText(spline->Length()) +
                  "). Given distance was -1.");
}

TEST_F(SplineTest, DistanceLookupIsExactlyTheWalk) {
    // Bisection must stop at the sample the walk stops at: bit-identical results.
    std::mt19937 random(7);
    for (int i = 0; i < 2; ++i) {
        const CubicBezierCurve& curve = Curve(i);
        std::uniform_real_distribution<float> distance(0.0f, curve.Length());
        // Both ends and each stored sample distance are queried besides the random ones, since a
        // bisection and a walk are likeliest to disagree exactly on a sample boundary.
        std::vector<float> ds{0.0f, curve.Length()};
        for (const CurveSample& s : curve.Samples()) ds.push_back(s.distanceInCurve);
        for (int k = 0; k < 200; ++k) ds.push_back(distance(random));
        for (float d : ds) ExpectSameSample(curve.GetSampleAtDistance(d), curve_test::WalkCurve(curve, d));
    }
}

TEST_F(SplineTest, TimeLookups) {
    EXPECT_EQ(spline->GetNodeIndexForTime(0.0f), 0);
    // Time is a node index plus a fraction: 1.5 is inside the curve that starts at node 1.
    EXPECT_EQ(spline->GetNodeIndexForTime(1.5f), 1);
    EXPECT_EQ(spline->GetNodeIndexForTime(2.0f), 1);  // the last node belongs to the last curve
    EXPECT_EQ(spline->GetCurve(1.0f), spline->GetCurves()[1]);
    ExpectSameSample(spline->GetSample(2.0f), Curve(1).Samples().back());
    EXPECT_EQ(ErrorText<std::invalid_argument>([&] { spline->GetSample(2.5f); }),
              "Time must be between 0 and last node index (2). Given time was 2.5.");
}

TEST_F(SplineTest, NodeWritesRecomputeTheSharingCurvesThenTheLength) {
    std::vector<float> lengthsSeen;
    // Records Length as seen from inside each event, which shows whether the total is already up
    // to date when listeners run.
    spline->CurveChanged.Subscribe([&] { lengthsSeen.push_back(spline->Length()); });

    // Writing back the stored position raises nothing on the node, so no curve recomputes and the
    // list stays empty.
    spline->nodes[1]->SetPosition(spline->nodes[1]->Position());
    EXPECT_TRUE(lengthsSeen.empty());

    const float before = spline->Length();
    spline->nodes[1]->SetPosition(Vector3(5, 0, 7));
    // The middle node belongs to both curves: each recomputes, then the spline's Length.
    ASSERT_EQ(lengthsSeen.size(), 2u);
    // Just the last recorded value is compared: by then both curves have been recomputed, whereas
    // the first event comes when one of them may still have its old shape.
    EXPECT_EQ(lengthsSeen.back(), Curve(0).Length() + Curve(1).Length());
    EXPECT_NE(spline->Length(), before);
    EXPECT_NEAR(Curve(0).Samples().back().location.z, 7.0f, 1e-5f);
    EXPECT_NEAR(Curve(1).Samples().front().location.z, 7.0f, 1e-5f);
}

TEST_F(SplineTest, LoopBindingCopiesStartToEndAndBack) {
    auto& first = *spline->nodes.front();
    auto& last = *spline->nodes.back();
    // Gives the start node values that differ from the end node's defaults, so the checks below
    // can tell a copy from start to end from one the other way.
    first.SetRoll(30.0f);
    first.SetScale(Vector2(2, 3));

    spline->SetIsLoop(true);
    EXPECT_EQ(spline->start(), spline->nodes.front());
    EXPECT_EQ(spline->end(), spline->nodes.back());
    EXPECT_EQ(last.Position(), first.Position());
    EXPECT_EQ(last.Direction(), first.Direction());
    EXPECT_EQ(last.Roll(), 30.0f);
    EXPECT_EQ(last.Scale(), Vector2(2, 3));

    first.SetPosition(Vector3(1, 2, 3));
    EXPECT_EQ(last.Position(), Vector3(1, 2, 3));
    last.SetUp(Vector3(0, 0, 1));
    EXPECT_EQ(first.Up(), Vector3(0, 0, 1));
    // The copied position must also reach the curve: its end takes y = 2 from the (1, 2, 3)
    // written to the first node.
    EXPECT_NEAR(Curve(1).Samples().back().location.y, 2.0f, 1e-5f);

    spline->SetIsLoop(false);
    EXPECT_EQ(spline->start(), nullptr);
    first.SetPosition(Vector3(0, 0, 0));
    // With the loop off the binding is gone, so the end node keeps its last copied position while
    // the first moves back to the origin.
    EXPECT_EQ(last.Position(), Vector3(1, 2, 3));
}

TEST_F(SplineTest, InsertingSplitsTheCurveAndRemovingJoinsIt) {
    // Keeps copies of the event arguments so they can be checked after the handler has returned.
    std::vector<ListChangedEventArgs<SplineNode>> changes;
    spline->NodeListChanged.Subscribe(
        [&](const Spline& sender, const ListChangedEventArgs<SplineNode>& args) {
            EXPECT_EQ(&sender, spline);
            changes.push_back(args);
        });
    auto middle = Node(Vector3(10, 0, 5), Vector3(12, 0, 5));

    // Index 2 puts the new node between the old nodes 1 and 2. Curve 1 now ends at it, a new curve
    // 2 leads on to the old last node, and that node moves to index 3.
    spline->InsertNode(2, middle);
    ASSERT_EQ(spline->GetCurves().size(), 3u);
    EXPECT_EQ(Curve(1).N2(), middle);
    EXPECT_EQ(Curve(2).N1(), middle);
    EXPECT_EQ(Curve(2).N2(), spline->nodes[3]);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].type, ListChangeType::Insert);
    EXPECT_EQ(changes[0].insertIndex, 2);
    EXPECT_EQ(changes[0].newItems, std::vector<std::shared_ptr<SplineNode>>{middle});

    // Removal undoes the split: curve 1 again spans the nodes on either side of the gap, and
    // Length is summed over two curves.
    spline->RemoveNode(middle);
    ASSERT_EQ(spline->GetCurves().size(), 2u);
    EXPECT_EQ(Curve(1).N1(), spline->nodes[1]);
    EXPECT_EQ(Curve(1).N2(), spline->nodes[2]);
    EXPECT_EQ(changes.back().type, ListChangeType::Remove);
    EXPECT_EQ(changes.back().removeIndex, 2);
    EXPECT_EQ(spline->Length(), Curve(0).Length() + Curve(1).Length());

    spline->AddNode(Node(Vector3(20, 0, 5), Vector3(22, 0, 5)));
    EXPECT_EQ(spline->GetCurves().size(), 3u);
    EXPECT_EQ(changes.back().type, ListChangeType::Add);
}

TEST_F(SplineTest, EditsThatWouldBreakTheSplineAreRefused) {
    EXPECT_EQ(ErrorText<std::invalid_argument>([&] { spline->InsertNode(0, Node(Vector3(0), Vector3(1))); }),
              "Can't insert a node at index 0");
    // Index 3 equals the node count here, and it is refused too: InsertNode does not append,
    // AddNode does.
    EXPECT_THROW(spline->InsertNode(3, Node(Vector3(0), Vector3(1))), std::out_of_range);

    // Going from three nodes to two is allowed; the next removal would leave one, so it throws and
    // the list keeps both.
    spline->RemoveNode(spline->nodes[1]);
    EXPECT_EQ(ErrorText<std::invalid_argument>([&] { spline->RemoveNode(spline->nodes[0]); }),
              "Can't remove the node because a spline needs at least 2 nodes.");
    EXPECT_EQ(spline->nodes.size(), 2u);
}

TEST(SplineSetupTest, OneNodeMeansNoCurveAndNoLength) {
    engine::Scene scene;
    auto owned = std::make_unique<Spline>();
    owned->nodes = {Node(Vector3(1, 2, 3), Vector3(1, 2, 4))};
    auto& spline = static_cast<Spline&>(scene.CreateObject().AddComponent(std::move(owned)));
    EXPECT_TRUE(spline.GetCurves().empty());
    EXPECT_EQ(spline.Length(), 0.0f);
    // Time 0 is within its one node, yet there is no curve to sample: an error, not a crash.
    EXPECT_EQ(ErrorText<std::invalid_argument>([&] { spline.GetSample(0.0f); }),
              "Can't look up a sample because a spline needs at least 2 nodes.");
    EXPECT_EQ(ErrorText<std::invalid_argument>([&] { spline.GetCurve(0.0f); }),
              "Can't look up a curve because a spline needs at least 2 nodes.");
}

TEST(SplineSetupTest, LevelDataFillsTheNodesAndEnablingBuildsTheCurves) {
    engine::Scene scene;
    auto owned = std::make_unique<Spline>();
    const auto data = nlohmann::json::parse(R"({
        "nodes": [
            {"position": [0, 0, 0], "direction": [0, 0, 2], "scale": [2, 3], "roll": 15},
            {"position": [0, 0, 10], "direction": [0, 0, 12], "up": [0, 1, 0]}
        ],
        "isLoop": true
    })");
    engine::ReadContext context;
    context.file = "Templates/Test";
    // Reads the data before the component joins an object, so the nodes exist when the curves are
    // built.
    engine::ReadFields(*owned, data, context);
    auto& spline = static_cast<Spline&>(scene.CreateObject().AddComponent(std::move(owned)));

    ASSERT_EQ(spline.GetCurves().size(), 1u);
    EXPECT_NEAR(spline.Length(), 10.0f, 1e-4f);
    // Loading the flag does not copy the start onto the end as SetIsLoop(true) does: node 1 keeps
    // its own scale below, and Length is still the 10 units between the two positions.
    EXPECT_TRUE(spline.IsLoop());
    EXPECT_EQ(spline.nodes[0]->Scale(), Vector2(2, 3));
    EXPECT_EQ(spline.nodes[0]->Roll(), 15.0f);
    EXPECT_EQ(spline.nodes[1]->Scale(), Vector2(1, 1));  // defaults where the data is silent
}

TEST(SplineSetupTest, ResetGivesTheTwoAuthoringNodes) {
    engine::Scene scene;
    auto& spline = scene.CreateObject().AddComponent<Spline>();
    // The component was added without nodes; Reset both creates the pair and builds the curve
    // between them, with no further call.
    spline.Reset();
    ASSERT_EQ(spline.nodes.size(), 2u);
    EXPECT_EQ(spline.nodes[0]->Position(), Vector3(5, 0, 0));
    EXPECT_EQ(spline.nodes[0]->Direction(), Vector3(5, 0, -3));
    EXPECT_EQ(spline.nodes[1]->Position(), Vector3(10, 0, 0));
    EXPECT_EQ(spline.nodes[1]->Direction(), Vector3(10, 0, 3));
    EXPECT_EQ(spline.GetCurves().size(), 1u);
}
