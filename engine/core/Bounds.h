#pragma once
// Axis-aligned box used for culling and for the extent of meshes.

#include "engine/core/Math.h"

namespace engine {

/// Axis-aligned bounding box stored as centre and half-size (units).
struct Bounds {
    Vector3 center{0.0f};   ///< Middle of the box (units).
    Vector3 extents{0.0f};  ///< Half of the size along each axis (units), never negative.

    Bounds() = default;
    /// Box around `center` with full edge lengths `size` (units).
    Bounds(Vector3 center, Vector3 size) : center(center), extents(size * 0.5f) {}

    Vector3 min() const { return center - extents; }  ///< Smallest corner (units).
    Vector3 max() const { return center + extents; }  ///< Largest corner (units).
    Vector3 size() const { return extents * 2.0f; }    ///< Full edge lengths (units).

    /// Makes the box span exactly `lo` .. `hi`.
    void SetMinMax(Vector3 lo, Vector3 hi) {
        center = (lo + hi) * 0.5f;
        extents = glm::abs(hi - lo) * 0.5f;
    }
    /// Grows the box so it contains `point`.
    void Encapsulate(Vector3 point) { SetMinMax(glm::min(min(), point), glm::max(max(), point)); }
    /// Grows the box so it contains `other`.
    void Encapsulate(const Bounds& other) {
        SetMinMax(glm::min(min(), other.min()), glm::max(max(), other.max()));
    }
    /// True when `point` lies inside or on the surface.
    bool Contains(Vector3 point) const {
        Vector3 d = glm::abs(point - center);
        return d.x <= extents.x && d.y <= extents.y && d.z <= extents.z;
    }
    /// True when the two boxes overlap or touch.
    bool Intersects(const Bounds& other) const {
        Vector3 d = glm::abs(other.center - center);
        Vector3 e = extents + other.extents;
        return d.x <= e.x && d.y <= e.y && d.z <= e.z;
    }
    bool operator==(const Bounds&) const = default;
};

}  // namespace engine
