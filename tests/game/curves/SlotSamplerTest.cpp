/*
 * Holds SlotSampler, which works out bend slots for many x values in SIMD lanes, to the results of
 * a plain loop over the curve model's GetSampleAtDistance. A test builds a spline or a curve,
 * makes a list of x values, samples it on both lane widths and compares the slots float by float
 * with ReferenceSlots. Both sides turn x into a distance in the same way: the offset from minX,
 * added to the interval start on a spline, then wrapped on a loop or held at the end. The lists
 * aim at partly filled blocks, table samples, wraps, shuffled order, degenerate tangents and bad
 * distances. The fixture's sampler and slot list are reused between calls, so leftovers of an
 * earlier call would show up as differences.
 */
#include "curves/SlotSampler.h"
#include "CurveTestSupport.h"

#include "curves/CubicBezierCurve.h"
#include "curves/CurveSample.h"
#include "curves/Spline.h"
#include "engine/core/Math.h"
#include "engine/core/Scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;
namespace Math = engine::Math;

using curve_test::Node;

namespace {

using Slots = std::vector<BendLayout::Slot>;

// Fill once's loop, one slot at a time, on the curve model's own calls.
BendLayout::Slot ReferenceSlot(const CurveSample& sample) {
    // In the product below the right factor acts first: minus 90 degrees about y takes +x to +z,
    // and the sample's rotation then takes +z along the tangent. This lays a mesh that runs along
    // x along the curve.
    static const Quaternion alongX = Math::Euler(0.0f, -90.0f, 0.0f);
    BendLayout::Slot slot;
    // The roll is a separate turn about x and is not multiplied into the orientation, so the
    // comparison covers the two on their own.
    slot.roll = Math::AngleAxis(sample.roll, Vector3(1, 0, 0));
    slot.orientation = sample.Rotation() * alongX;
    slot.location = sample.location;
    slot.scale = sample.scale;
    return slot;
}

Slots ReferenceSlots(const Spline& spline, float intervalStart, float minX, const std::vector<float>& xs) {
    Slots slots;
    const float length = spline.Length();
    for (float x : xs) {
        // The offset is taken before the start is added. Floats round differently in another
        // order, and the slots are compared for exact equality. For start 2.37, minX -2 and x = 10
        // this gives about 14.37.
        float d = intervalStart + (x - minX);
        if (d > length) {
            // With length 10, a distance of 25 becomes 15 and then 5, while 20 becomes 10 and
            // stays there, at the end and not at the start. Without the test for a positive
            // length, a loop of length 0 would subtract nothing for ever. A NaN distance fails the
            // outer comparison and goes on to the lookup unchanged.
            if (spline.IsLoop() && length > 0.0f) {
                while (d > length) d -= length;
            } else {
                d = length;
            }
        }
        slots.push_back(ReferenceSlot(spline.GetSampleAtDistance(d)));
    }
    return slots;
}

Slots ReferenceSlots(const CubicBezierCurve& curve, float minX, const std::vector<float>& xs) {
    Slots slots;
    // Only the upper end is held. A negative distance passes through, and so does a NaN, because
    // std::min returns its first argument when the comparison is false; the lookup then raises its
    // error for either.
    for (float x : xs) slots.push_back(ReferenceSlot(curve.GetSampleAtDistance(std::min(x - minX, curve.Length()))));
    return slots;
}

// Two neighbouring floats can look alike in decimal, so the bit pattern is printed beside the
// number. It is copied with memcpy because reading a float through an unsigned pointer would break
// the aliasing rules.
std::string Bits(float value) {
    unsigned bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    char text[16];
    std::snprintf(text, sizeof text, "%08x", bits);
    return Math::FloatText(value) + " (" + text + ")";
}

// Every float of every slot equal (a signed zero may stand for the other).
void ExpectSameSlots(const Slots& actual, const Slots& expected) {
    // A fatal check leaves only this function, not the calling test, but it keeps the loop from
    // reading past the shorter list.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t k = 0; k < actual.size(); ++k) {
        const BendLayout::Slot& a = actual[k];
        const BendLayout::Slot& e = expected[k];
        const float got[13] = {a.roll.w,        a.roll.x,        a.roll.y,        a.roll.z,   a.orientation.w,
                               a.orientation.x, a.orientation.y, a.orientation.z, a.location.x, a.location.y,
                               a.location.z,    a.scale.x,       a.scale.y};
        const float want[13] = {e.roll.w,        e.roll.x,        e.roll.y,        e.roll.z,   e.orientation.w,
                                e.orientation.x, e.orientation.y, e.orientation.z, e.location.x, e.location.y,
                                e.location.z,    e.scale.x,       e.scale.y};
        // The 13 floats are four of roll, four of orientation, three of location and two of scale,
        // in the order the message gives.
        for (int c = 0; c < 13; ++c) {
            // Written as a negated equality so that a NaN on either side counts as a difference.
            if (!(got[c] == want[c])) {
                ADD_FAILURE() << "slot " << k << " of " << actual.size() << ", float " << c
                              << " (roll wxyz, orientation wxyz, location xyz, scale xy): " << Bits(got[c])
                              << " instead of " << Bits(want[c]);
                // One report per comparison is enough; a wrong lane could otherwise fill the log
                // with hundreds of lines.
                return;
            }
        }
    }
}

// Runs `check` on the AVX2 lanes (where the CPU has them) and on the SSE2 lanes.
void OnBothLaneWidths(const std::function<void()>& check) {
    for (bool avx2 : {true, false}) {
        SlotSampler::AllowAvx2(avx2);
        // The trace asks the sampler what it really uses, since allowing AVX2 doesn't provide it
        // on a CPU without it.
        SCOPED_TRACE(SlotSampler::UsesAvx2() ? "AVX2 lanes" : "SSE2 lanes");
        check();
    }
    // The switch outlives the call, and the last pass turned it off.
    SlotSampler::AllowAvx2(true);
}

// Ascending x from `from` to `to`, evenly spaced but for a small jitter, `count` of them.
std::vector<float> DistinctX(std::size_t count, float from, float to, unsigned seed) {
    // A fixed seed makes the list repeatable: the same arguments give the same x values on both
    // lane widths.
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> jitter(-0.3f, 0.3f);
    std::vector<float> xs;
    // One value has no spacing, and the division would be by zero. With a step of 0 the lone x is
    // `from`.
    const float step = count > 1 ? (to - from) / static_cast<float>(count - 1) : 0.0f;
    for (std::size_t j = 0; j < count; ++j) {
        // The first and last values get no jitter, so the list begins at `from` and ends at `to`
        // up to rounding. For 7 values from -2 to 10 the step is 2 and the jitter at most 0.6,
        // which leaves neighbours at least 0.8 apart.
        const float offset = j == 0 || j + 1 == count ? 0.0f : jitter(random) * step;
        xs.push_back(from + step * static_cast<float>(j) + offset);
    }
    std::sort(xs.begin(), xs.end());
    // unique removes only neighbouring duplicates, hence the sort before it. A list whose step is
    // too small for float precision can come out shorter than `count`.
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    return xs;
}

// "<exception type>: <text>" of what `call` raises, or "<no error>".
std::string Failure(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& e) {
        // typeid on a reference to a polymorphic type gives the type actually thrown, so two
        // errors with the same text but different classes still compare unequal.
        return std::string(typeid(e).name()) + ": " + e.what();
    }
    return "<no error>";
}

// The scene takes over the splines made here, so the references that the helpers return stay good
// for the whole test. Each test gets a fixture of its own, with an empty scene and a new sampler.
class SlotSamplerTest : public ::testing::Test {
protected:
    // The nodes are set before the component joins the scene, so the spline is never in it without
    // them.
    Spline& MakeSpline(std::vector<std::shared_ptr<SplineNode>> nodes) {
        auto owned = std::make_unique<Spline>();
        owned->nodes = std::move(nodes);
        return static_cast<Spline&>(scene.CreateObject("Spline").AddComponent(std::move(owned)));
    }

    // A bent section: three curves, a roll, a varying cross-section and a tilted up vector.
    Spline& BentSection() {
        std::vector<std::shared_ptr<SplineNode>> nodes{
            Node(Vector3(0, 0, 0), Vector3(3, 1, 3)), Node(Vector3(6, 2, 10), Vector3(9, 2, 12)),
            Node(Vector3(4, -1, 20), Vector3(2, -2, 23)), Node(Vector3(-2, 0, 30), Vector3(-4, 1, 32))};
        nodes[1]->SetRoll(25.0f);
        nodes[2]->SetScale(Vector2(1.3f, 0.8f));
        nodes[3]->SetUp(Vector3(0.2f, 1.0f, 0.0f));
        return MakeSpline(std::move(nodes));
    }

    // A closed loop of four curves with rolls of both signs.
    Spline& Loop() {
        // The fifth node repeats the position and direction of the first, so the last curve ends
        // where the first begins and a wrapped distance goes on smoothly.
        std::vector<std::shared_ptr<SplineNode>> nodes{
            Node(Vector3(0, 0, 0), Vector3(4, 0, 0)), Node(Vector3(10, 1, 10), Vector3(10, 1, 14)),
            Node(Vector3(0, 2, 20), Vector3(-4, 2, 20)), Node(Vector3(-10, 1, 10), Vector3(-10, 1, 6)),
            Node(Vector3(0, 0, 0), Vector3(4, 0, 0))};
        nodes[1]->SetRoll(-40.0f);
        nodes[2]->SetRoll(130.0f);
        nodes[3]->SetScale(Vector2(0.5f, 2.0f));
        Spline& spline = MakeSpline(std::move(nodes));
        spline.SetIsLoop(true);
        return spline;
    }

    engine::Scene scene;
    SlotSampler sampler;
    Slots slots;
};

}  // namespace

TEST_F(SlotSamplerTest, BentSectionMatchesTheScalarLoopForEveryCount) {
    const Spline& spline = BentSection();
    OnBothLaneWidths([&] {
        // SSE2 holds four floats and AVX2 eight, so 1, 3, 7 and 9 each leave a partly filled block
        // on both. 300 is 75 blocks of four, but 37 blocks of eight with four left over.
        for (std::size_t count : {1u, 3u, 7u, 9u, 300u}) {
            SCOPED_TRACE("count " + std::to_string(count));
            for (float start : {0.0f, 2.37f, 6.05f}) {
                const std::vector<float> xs = DistinctX(count, -2.0f, 10.0f, static_cast<unsigned>(count));
                sampler.Sample(spline, start, -2.0f, xs, slots);
                ExpectSameSlots(slots, ReferenceSlots(spline, start, -2.0f, xs));
            }
        }
    });
}

TEST_F(SlotSamplerTest, SlotsSharedAmongThreadsMatchTheScalarLoop) {
    // Enough slots for several parts, cut where a block of lanes may or may not end.
    const Spline& spline = BentSection();
    Spline& loop = Loop();
    engine::WorkTeam two(2), five(5);
    OnBothLaneWidths([&] {
        for (engine::WorkTeam* team : {&two, &five}) {
            // Divided by eight, these counts leave 2, 4 and 1, so the list's tail is a partial
            // block of AVX2 lanes as well.
            for (std::size_t count : {130u, 300u, 1001u}) {
                SCOPED_TRACE("team of " + std::to_string(team->size()) + ", count " + std::to_string(count));
                const std::vector<float> xs = DistinctX(count, -2.0f, 10.0f, static_cast<unsigned>(count));
                sampler.Sample(spline, 2.37f, -2.0f, xs, slots, team);
                ExpectSameSlots(slots, ReferenceSlots(spline, 2.37f, -2.0f, xs));
                // Laid from 1.5 before the loop's end, the list starts to wrap as soon as x passes
                // 1.5, and its last distances go round several times.
                const std::vector<float> wrapping = DistinctX(count, 0.0f, 2.2f * loop.Length(), 5);
                // Writes into the slot list that the open spline has just filled, so stale slots
                // would be caught.
                sampler.Sample(loop, loop.Length() - 1.5f, 0.0f, wrapping, slots, team);
                ExpectSameSlots(slots, ReferenceSlots(loop, loop.Length() - 1.5f, 0.0f, wrapping));
            }
        }
    });
}

TEST_F(SlotSamplerTest, TableSamplesCurveEndsAndTheirToleranceMatch) {
    // Distances right on table samples, on each curve's end and within the walk's allowance past
    // it: the places where the lookup's comparisons decide.
    const Spline& spline = BentSection();
    std::vector<float> xs;
    // Table distances count from the start of their own curve; adding the lengths of the curves
    // before turns them into distances along the spline.
    float offset = 0.0f;
    for (const auto& curve : spline.GetCurves()) {
        for (const CurveSample& s : curve->Samples()) xs.push_back(offset + s.distanceInCurve);
        // Inside the spline these two fall just after a joint, one nearer than the other. After
        // the last curve they lie beyond the spline's end and are held there.
        xs.push_back(offset + curve->Length() + 0.00005f);
        xs.push_back(offset + curve->Length() + 0.0002f);
        offset += curve->Length();
    }
    // Where one curve ends and the next begins, both tables can give the same distance, so the
    // list is sorted and rid of repeats.
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    OnBothLaneWidths([&] {
        // With start and minX both 0 an x is the distance itself, with no rounding to shift it off
        // the table value.
        sampler.Sample(spline, 0.0f, 0.0f, xs, slots);
        ExpectSameSlots(slots, ReferenceSlots(spline, 0.0f, 0.0f, xs));
    });
}

TEST_F(SlotSamplerTest, LoopWrapsAndOtherSplinesHoldTheirEnd) {
    Spline& loop = Loop();
    Spline& open = BentSection();
    const float loopLength = loop.Length();
    // A source longer than the loop, laid from near its end: distances wrap, some twice.
    const std::vector<float> longSource = DistinctX(300, 0.0f, 2.2f * loopLength, 5);
    // Past the open spline's end: the later slots all sit at its end.
    const std::vector<float> pastEnd = DistinctX(9, 0.0f, 20.0f, 6);
    OnBothLaneWidths([&] {
        // From 0 the list wraps only after a full round; from 1.5 before the end it wraps almost
        // at once.
        for (float start : {0.0f, loopLength - 1.5f}) {
            sampler.Sample(loop, start, 0.0f, longSource, slots);
            ExpectSameSlots(slots, ReferenceSlots(loop, start, 0.0f, longSource));
        }
        // Nine values over 20 are 2.5 apart with a jitter of up to 0.75. The third is therefore at
        // least 4.25, and from there on the distances pass the 4 that are left and are held at the
        // end.
        const float start = open.Length() - 4.0f;
        sampler.Sample(open, start, 0.0f, pastEnd, slots);
        ExpectSameSlots(slots, ReferenceSlots(open, start, 0.0f, pastEnd));
        // Checked against the spline directly, so that a mistake shared with the reference loop's
        // own clamp can't hide.
        EXPECT_EQ(slots.back().location, open.GetSampleAtDistance(open.Length()).location);
    });
}

TEST_F(SlotSamplerTest, SingleCurveFromItsStartHeldAtItsEnd) {
    auto start = Node(Vector3(1, 0, -2), Vector3(2, 3, 4));
    auto end = Node(Vector3(-3, 1, 9), Vector3(-5, 0, 12));
    start->SetRoll(-70.0f);
    end->SetRoll(200.0f);
    end->SetScale(Vector2(2.0f, 0.25f));
    end->SetUp(Vector3(0.0f, 0.3f, 1.0f));
    const CubicBezierCurve curve(start, end);
    OnBothLaneWidths([&] {
        for (std::size_t count : {1u, 7u, 300u}) {
            SCOPED_TRACE("count " + std::to_string(count));
            // The list starts at minX and runs to 1.3 curve lengths. With 7 values the step is
            // about 0.217 lengths, so the sixth lies at 1.02 lengths or more, and the last two are
            // held at the end.
            const std::vector<float> xs = DistinctX(count, 0.5f, 0.5f + 1.3f * curve.Length(), 9);
            sampler.Sample(curve, 0.5f, xs, slots);
            ExpectSameSlots(slots, ReferenceSlots(curve, 0.5f, xs));
        }
    });
}

TEST_F(SlotSamplerTest, AnyOrderOfXMatches) {
    // The search goes on from the previous slot only when that is behind it; a shuffled list and
    // one sampler reused across splines must not be misled.
    const Spline& spline = BentSection();
    const Spline& loop = Loop();
    std::vector<float> xs = DistinctX(41, 0.0f, 30.0f, 11);
    // Shuffled once, outside the lambda, so both lane widths get the same order.
    std::shuffle(xs.begin(), xs.end(), std::mt19937(4));
    OnBothLaneWidths([&] {
        sampler.Sample(spline, 1.0f, 0.0f, xs, slots);
        ExpectSameSlots(slots, ReferenceSlots(spline, 1.0f, 0.0f, xs));
        // Straight after the other spline, with the same sampler: a search position kept from that
        // call would point into the wrong curves.
        sampler.Sample(loop, 1.0f, 0.0f, xs, slots);
        ExpectSameSlots(slots, ReferenceSlots(loop, 1.0f, 0.0f, xs));
    });
}

TEST_F(SlotSamplerTest, TangentsAlongTheUpVectorTakeTheLookRotationsFallbacks) {
    // Straight up, the tangent is parallel to the up vector and the look rotation takes its right
    // axis from x; along x with an up of x it takes it from y. A curve with no extent has no
    // tangent at all: the identity.
    const Spline& upright = MakeSpline({Node(Vector3(0, 0, 0), Vector3(0, 3, 0)),
                                        Node(Vector3(0, 10, 0), Vector3(0, 13, 0)),
                                        Node(Vector3(5, 20, 0), Vector3(9, 20, 0))});
    auto from = Node(Vector3(0, 0, 0), Vector3(3, 0, 0));
    auto to = Node(Vector3(10, 0, 0), Vector3(13, 0, 0));
    from->SetUp(Vector3(1, 0, 0));
    to->SetUp(Vector3(1, 0, 0));
    const Spline& alongUp = MakeSpline({from, to});
    const CubicBezierCurve point(Node(Vector3(0), Vector3(0)), Node(Vector3(0), Vector3(0)));
    // A guard for the case itself: with length 0, each x from 0 upwards is held at distance 0,
    // where no direction exists.
    ASSERT_EQ(point.Length(), 0.0f);
    // The list is as long as the upright spline, over 20, while the other is 10 long, so that
    // one's later slots also test being held at its end along this tangent.
    const std::vector<float> xs = DistinctX(77, 0.0f, upright.Length(), 13);
    OnBothLaneWidths([&] {
        for (const Spline* spline : {&upright, &alongUp}) {
            sampler.Sample(*spline, 0.0f, 0.0f, xs, slots);
            ExpectSameSlots(slots, ReferenceSlots(*spline, 0.0f, 0.0f, xs));
        }
        sampler.Sample(point, 0.0f, xs, slots);
        ExpectSameSlots(slots, ReferenceSlots(point, 0.0f, xs));
        // With the identity as the sample's rotation, only the turn from x to z remains. Index 5
        // is no special slot, as the point curve gives the same one for each x.
        EXPECT_EQ(slots[5].orientation, Math::Euler(0.0f, -90.0f, 0.0f));
    });
}

TEST_F(SlotSamplerTest, BadDistancesFailAsTheLookupDoes) {
    const Spline& spline = BentSection();
    const CubicBezierCurve& curve = *spline.GetCurves()[1];
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> xs = DistinctX(12, 0.0f, 5.0f, 3);
    const std::vector<float> many = DistinctX(300, 0.0f, 5.0f, 4);
    std::vector<float> lateNaN = many;
    // The 250 values before this one are good, so the error must come from deep in the list and
    // not from its first block.
    lateNaN[250] = nan;
    engine::WorkTeam team(3);
    struct Case {
        const char* what;
        // `sampled` and `reference` make the same request of the sampler and of the plain loop;
        // `text` is a piece of the message both should raise.
        std::function<void()> sampled;
        std::function<void()> reference;
        const char* text;
    };
    // The lists start at 0, so a start of -1 gives a first distance of -1, and a minX of 2.5 on
    // the single curve gives -2.5. The lambdas capture by reference and run only in the loop
    // below.
    const std::vector<Case> cases{
        {"spline, interval start not a number", [&] { sampler.Sample(spline, nan, 0.0f, xs, slots); },
         [&] { ReferenceSlots(spline, nan, 0.0f, xs); }, "Something went wrong with GetSampleAtDistance."},
        {"spline, before its start", [&] { sampler.Sample(spline, -1.0f, 0.0f, xs, slots); },
         [&] { ReferenceSlots(spline, -1.0f, 0.0f, xs); }, "Distance must be between 0 and spline length"},
        // Shared among threads: a part that meets a bad distance hands the whole lookup back to
        // the caller, which meets the first one.
        {"spline, shared, before its start", [&] { sampler.Sample(spline, -1.0f, 0.0f, many, slots, &team); },
         [&] { ReferenceSlots(spline, -1.0f, 0.0f, many); }, "Distance must be between 0 and spline length"},
        {"spline, shared, one x late in the list not a number",
         [&] { sampler.Sample(spline, 0.5f, 0.0f, lateNaN, slots, &team); },
         [&] { ReferenceSlots(spline, 0.5f, 0.0f, lateNaN); }, "Something went wrong with GetSampleAtDistance."},
        {"curve, before its start", [&] { sampler.Sample(curve, 2.5f, xs, slots); },
         [&] { ReferenceSlots(curve, 2.5f, xs); }, "Distance must be positive and less than curve length"},
        {"curve, x not a number", [&] { sampler.Sample(curve, 0.0f, std::vector<float>{0.5f, nan}, slots); },
         [&] { ReferenceSlots(curve, 0.0f, {0.5f, nan}); }, "Can't find curve samples."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string expected = Failure(c.reference);
        // Without this check a case in which neither side fails would pass, as both would return
        // "<no error>".
        EXPECT_NE(expected.find(c.text), std::string::npos) << expected;
        // Failure turns the exception into text, so nothing escapes from the lambda: the second
        // lane width still runs and AVX2 is allowed again at the end. The comparison takes in the
        // exception type as well as the whole message.
        OnBothLaneWidths([&] { EXPECT_EQ(Failure(c.sampled), expected); });
    }
}
