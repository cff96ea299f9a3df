#pragma once

#include "curves/MeshVertex.h"
#include "engine/core/Math.h"

/// A point of a curve's arc-length table: where the curve is, where it points, and how a
/// cross-section laid there is scaled and rolled. Copied freely.
struct CurveSample {
    engine::Vector3 location{0.0f};  ///< Point on the curve (units, spline space).
    engine::Vector3 tangent{0.0f};   ///< Unit direction of travel.
    engine::Vector3 up{0.0f};        ///< Up vector before roll.
    engine::Vector2 scale{0.0f};     ///< Cross-section scale (x scales the mesh's z, y its y).
    float roll = 0.0f;               ///< Roll about the curve (degrees).
    float distanceInCurve = 0.0f;    ///< Arc length from the curve's start (units).
    float timeInCurve = 0.0f;        ///< Curve parameter in [0, 1].
    /// Cache of Rotation(); the identity means "not computed yet". It lives in this value only,
    /// so it is mutable: reading Rotation() on a sample fills that sample's cache.
    mutable engine::Quaternion rotation = engine::Math::Identity();

    CurveSample() = default;
    /// Sample with the given values and no cached rotation.
    CurveSample(engine::Vector3 location, engine::Vector3 tangent, engine::Vector3 up, engine::Vector2 scale,
                float roll, float distanceInCurve, float timeInCurve);

    /// Orientation at the sample: forward along the tangent, up as close as possible to the
    /// rolled up vector. Computed on first read and cached in this value.
    engine::Quaternion Rotation() const;

    /// Blend of two samples, `t` clamped to [0, 1]; the result has no cached rotation.
    static CurveSample Lerp(const CurveSample& a, const CurveSample& b, float t);

    /// `vert` laid at this sample: its x is consumed by the position along the curve, its y and
    /// z become the cross-section around the curve. The normal is not renormalised.
    MeshVertex GetBent(const MeshVertex& vert) const;

    /// Vectors within the curve tolerance; roll, distance and time exactly equal. The cached
    /// rotation takes no part.
    bool operator==(const CurveSample& other) const;
};
