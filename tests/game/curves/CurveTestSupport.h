#pragma once
// Small helpers the curve tests share.

#include "curves/CubicBezierCurve.h"
#include "curves/CurveSample.h"
#include "curves/Spline.h"
#include "curves/SplineNode.h"
#include "engine/core/Math.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace curve_test {

/// A shared node at `position` with its outgoing control point at `direction`.
inline std::shared_ptr<SplineNode> Node(engine::Vector3 position, engine::Vector3 direction) {
    return std::make_shared<SplineNode>(position, direction);
}

/// The text of the `Exception` that `call` raises, or "<no error>".
template <typename Exception, typename Call>
std::string ErrorText(Call call) {
    try {
        call();
    } catch (const Exception& e) {
        return e.what();
    }
    return "<no error>";
}

/// The curve's sample at distance `d` as the curve model defines the lookup: a walk over its
/// table from the start, keeping the previous sample, no bisection.
inline CurveSample WalkCurve(const CubicBezierCurve& curve, float d) {
    const auto& samples = curve.Samples();
    const CurveSample* previous = &samples.front();
    for (const CurveSample& s : samples) {
        if (s.distanceInCurve >= d) {
            const float f = s == *previous ? 0.0f
                                           : (d - previous->distanceInCurve) /
                                                 (s.distanceInCurve - previous->distanceInCurve);
            return CurveSample::Lerp(*previous, s, f);
        }
        previous = &s;
    }
    throw std::runtime_error("Can't find curve samples.");
}

/// The spline's sample at distance `d`: a walk over its curves with running subtraction.
inline CurveSample WalkSpline(const Spline& spline, float d) {
    for (const auto& curve : spline.GetCurves()) {
        if (curve->Length() < d && d < curve->Length() + 0.0001f) d = curve->Length();
        if (d <= curve->Length()) return WalkCurve(*curve, d);
        d -= curve->Length();
    }
    throw std::runtime_error("Something went wrong with GetSampleAtDistance.");
}

}  // namespace curve_test
