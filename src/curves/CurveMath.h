#pragma once
// Equality rules of the curve model; tolerances are fixed so that node edits and cached
// samples compare the same way everywhere in the curve code.

#include "engine/core/Math.h"

namespace CurveMath {

/// Squared length of a difference under which two curve vectors are the same point.
constexpr float kVectorEpsilon = 9.9999994e-11f;

/// Same point within kVectorEpsilon (squared distance).
inline bool Equal(engine::Vector3 a, engine::Vector3 b) {
    const engine::Vector3 d = a - b;
    return glm::dot(d, d) < kVectorEpsilon;
}

/// Same 2D value within kVectorEpsilon (squared distance).
inline bool Equal(engine::Vector2 a, engine::Vector2 b) {
    const engine::Vector2 d = a - b;
    return glm::dot(d, d) < kVectorEpsilon;
}

/// Same orientation (|dot| above 0.999999).
inline bool Equal(engine::Quaternion a, engine::Quaternion b) { return engine::Math::Equal(a, b); }

}  // namespace CurveMath
