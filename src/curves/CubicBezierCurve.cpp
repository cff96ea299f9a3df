/*
 * Turns two spline nodes into a cubic Bezier segment and a table of samples keyed by both time and
 * travelled distance. A change in either node runs ComputeSamples, which rebuilds the table, notes
 * whether its keys are in order and then raises the curve's own Changed. GetSample and
 * GetSampleAtDistance don't evaluate the curve: they find the two neighbouring table entries and
 * blend them, so their results are only as fine as the table.
 */
#include "curves/CubicBezierCurve.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

using engine::Vector2;
using engine::Vector3;
namespace Math = engine::Math;

namespace {

// Hands the node back so that the constructor can check both nodes in its initialiser list, before
// it subscribes to either.
std::shared_ptr<SplineNode> Required(std::shared_ptr<SplineNode> node, const char* which) {
    if (!node) throw std::invalid_argument(std::string("A curve needs a ") + which + " node (got none)");
    return node;
}

// The first sample whose key is at or beyond `value`, blended with the one before: the walk
// from the start that defines the lookup.
template <typename Key>
CurveSample WalkSamples(const std::vector<CurveSample>& samples, float value, Key key) {
    if (samples.empty()) throw std::runtime_error("Can't find curve samples.");
    const CurveSample* previous = &samples.front();
    for (const CurveSample& sample : samples) {
        if (key(sample) >= value) {
            // The first sample is its own predecessor, and the equality test then gives 0 instead
            // of dividing 0 by 0. Otherwise f is the share of the step covered: keys 2.0 and 2.5
            // with value 2.2 give 0.4.
            const float f = sample == *previous ? 0.0f : (value - key(*previous)) / (key(sample) - key(*previous));
            return CurveSample::Lerp(*previous, sample, f);
        }
        previous = &sample;
    }
    throw std::runtime_error("Can't find curve samples.");
}

// The same lookup by bisection. It stops at the very sample the walk stops at, provided the
// keys are ordered and no NaN is involved; otherwise it takes the walk.
template <typename Key>
CurveSample FindSample(const std::vector<CurveSample>& samples, bool ordered, float value, Key key) {
    if (!ordered || std::isnan(value)) return WalkSamples(samples, value, key);
    const auto found = std::lower_bound(samples.begin(), samples.end(), value,
                                        [&](const CurveSample& s, float v) { return key(s) < v; });
    if (found == samples.end()) throw std::runtime_error("Can't find curve samples.");
    const CurveSample& sample = *found;
    const CurveSample& previous = found == samples.begin() ? sample : *(found - 1);
    const float f = sample == previous ? 0.0f : (value - key(previous)) / (key(sample) - key(previous));
    return CurveSample::Lerp(previous, sample, f);
}

}  // namespace

CubicBezierCurve::CubicBezierCurve(std::shared_ptr<SplineNode> start, std::shared_ptr<SplineNode> end)
    : n1(Required(std::move(start), "start")), n2(Required(std::move(end), "end")) {
    samples.reserve(STEP_COUNT + 1);
    n1Token = Listen(*n1);
    n2Token = Listen(*n2);
    ComputeSamples();
}

// The handlers hold a bare pointer to this curve, and the shared nodes can outlive it, so both
// must be removed here.
CubicBezierCurve::~CubicBezierCurve() {
    n1->Changed.Unsubscribe(n1Token);
    n2->Changed.Unsubscribe(n2Token);
}

Event<const SplineNode&>::Token CubicBezierCurve::Listen(SplineNode& node) {
    return node.Changed.Subscribe([this](const SplineNode&) { ComputeSamples(); });
}

void CubicBezierCurve::ConnectStart(std::shared_ptr<SplineNode> node) {
    // Checked before the old node is let go: if this throws, the curve is still connected and
    // listening as before. ConnectEnd keeps the same order.
    node = Required(std::move(node), "start");
    n1->Changed.Unsubscribe(n1Token);
    n1 = std::move(node);
    n1Token = Listen(*n1);
    ComputeSamples();
}

void CubicBezierCurve::ConnectEnd(std::shared_ptr<SplineNode> node) {
    node = Required(std::move(node), "end");
    n2->Changed.Unsubscribe(n2Token);
    n2 = std::move(node);
    n2Token = Listen(*n2);
    ComputeSamples();
}

Vector3 CubicBezierCurve::GetLocation(float t) const {
    const Vector3 p0 = n1->Position();
    const Vector3 p1 = n1->Direction();
    // A node's Direction is a control point, not an offset. The end node's is mirrored through its
    // position to get the handle on the incoming side: position x 10 and direction x 12 give 8.
    // GetTangent must use the same four points.
    const Vector3 p2 = 2.0f * n2->Position() - n2->Direction();
    const Vector3 p3 = n2->Position();
    const float s = 1.0f - t;
    return s * s * s * p0 + 3.0f * s * s * t * p1 + 3.0f * s * t * t * p2 + t * t * t * p3;
}

Vector3 CubicBezierCurve::GetTangent(float t) const {
    const Vector3 p0 = n1->Position();
    const Vector3 p1 = n1->Direction();
    const Vector3 p2 = 2.0f * n2->Position() - n2->Direction();
    const Vector3 p3 = n2->Position();
    const float s = 1.0f - t;
    // This is the Bezier derivative divided by 3, a factor that normalising removes anyway. At t =
    // 0 it reduces to p1 - p0, at t = 1 to p3 - p2.
    const Vector3 derivative =
        -s * s * p0 + (3.0f * s * s - 2.0f * s) * p1 + (2.0f * t - 3.0f * t * t) * p2 + t * t * p3;
    return Math::Normalize(derivative);
}

Vector3 CubicBezierCurve::GetUp(float t) const { return Math::Lerp(n1->Up(), n2->Up(), t); }

Vector2 CubicBezierCurve::GetScale(float t) const { return Math::Lerp(n1->Scale(), n2->Scale(), t); }

// A plain blend of numbers that doesn't take the shorter way round: from 350 to 10 degrees the
// middle is 180.
float CubicBezierCurve::GetRoll(float t) const { return Math::Lerp(n1->Roll(), n2->Roll(), t); }

CurveSample CubicBezierCurve::CreateSample(float distance, float time) const {
    return CurveSample(GetLocation(time), GetTangent(time), GetUp(time), GetScale(time), GetRoll(time), distance,
                       time);
}

void CubicBezierCurve::ComputeSamples() {
    samples.clear();
    length = 0.0f;
    Vector3 previous = GetLocation(0.0f);
    // `t` accumulates in single precision on purpose: the table's times (last loop sample at
    // 0.96666706) are part of the curve's observable behaviour.
    float t = 0.0f;
    while (t < 1.0f) {
        const Vector3 p = GetLocation(t);
        length += glm::distance(previous, p);
        previous = p;
        samples.push_back(CreateSample(length, t));
        t += T_STEP;
    }
    // The loop ends when the summed t passes 1, so the end point is added separately at exactly 1.
    // Its distance is the final length itself, which lets a lookup at d == length find an entry.
    length += glm::distance(previous, GetLocation(1.0f));
    samples.push_back(CreateSample(length, 1.0f));
    // Times always climb; distances climb unless a NaN crept into the node values.
    distancesOrdered = !std::isnan(samples.front().distanceInCurve);
    for (std::size_t i = 1; i < samples.size() && distancesOrdered; ++i) {
        distancesOrdered = samples[i].distanceInCurve >= samples[i - 1].distanceInCurve;
    }
    timesOrdered = true;
    for (std::size_t i = 1; i < samples.size() && timesOrdered; ++i) {
        timesOrdered = samples[i].timeInCurve >= samples[i - 1].timeInCurve;
    }
    // Raised last, so that listeners see the finished table, length and order flags.
    Changed.Raise();
}

CurveSample CubicBezierCurve::GetSampleAtDistance(float d) const {
    // A NaN distance passes both comparisons; the lookup then walks the table, matches nothing and
    // throws std::runtime_error instead.
    if (d < 0.0f || d > length) {
        throw std::invalid_argument("Distance must be positive and less than curve length. Length = " +
                                    Math::FloatText(length) + ", given distance was " + Math::FloatText(d));
    }
    return FindSample(samples, distancesOrdered, d, [](const CurveSample& s) { return s.distanceInCurve; });
}

CurveSample CubicBezierCurve::GetSample(float time) const {
    if (time < 0.0f || time > 1.0f) {
        throw std::invalid_argument("Time must be between 0 and 1 (was " + Math::FloatText(time) + ").");
    }
    return FindSample(samples, timesOrdered, time, [](const CurveSample& s) { return s.timeInCurve; });
}
