/*
 * Holds the arithmetic of one curve sample: its orientation, its blend with a neighbour and the
 * placing of a mesh vertex on it. GetBent scales and rolls the vertex's cross-section, then turns
 * it by Rotation and moves it to the sample's location.
 */
#include "curves/CurveSample.h"

#include "curves/CurveMath.h"

using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;
namespace Math = engine::Math;

CurveSample::CurveSample(Vector3 location, Vector3 tangent, Vector3 up, Vector2 scale, float roll,
                         float distanceInCurve, float timeInCurve)
    : location(location),
      tangent(tangent),
      up(up),
      scale(scale),
      roll(roll),
      distanceInCurve(distanceInCurve),
      timeInCurve(timeInCurve) {}

Quaternion CurveSample::Rotation() const {
    // The cache isn't cleared when tangent, up or roll change, so set them before the first read.
    // A true identity result is computed again on each call. As this const method writes the
    // cache, threads must not share a sample here without synchronising.
    if (CurveMath::Equal(rotation, Math::Identity())) {
        const Vector3 rolledUp = Math::AngleAxis(roll, Vector3(0, 0, 1)) * up;
        const Vector3 side = Math::Normalize(glm::cross(rolledUp, tangent));
        const Vector3 upVector = glm::cross(tangent, side);
        rotation = Math::LookRotation(tangent, upVector);
    }
    return rotation;
}

CurveSample CurveSample::Lerp(const CurveSample& a, const CurveSample& b, float t) {
    return CurveSample(Math::Lerp(a.location, b.location, t),
                       Math::Normalize(Math::Lerp(a.tangent, b.tangent, t)),
                       Math::Lerp(a.up, b.up, t),
                       Math::Lerp(a.scale, b.scale, t),
                       Math::Lerp(a.roll, b.roll, t),
                       Math::Lerp(a.distanceInCurve, b.distanceInCurve, t),
                       Math::Lerp(a.timeInCurve, b.timeInCurve, t));
}

MeshVertex CurveSample::GetBent(const MeshVertex& vert) const {
    MeshVertex res = vert;
    // With scale (2, 3), a vertex at y 1, z 1 becomes y 3, z 2. The normal is rotated but not
    // scaled.
    Vector3 p(0.0f, res.position.y * scale.y, res.position.z * scale.x);

    const Quaternion r = Math::AngleAxis(roll, Vector3(1, 0, 0));
    p = r * p;
    res.normal = r * res.normal;
    p.x = 0.0f;

    // The source mesh runs along its x axis; turn that onto the curve's forward.
    const Quaternion q = Rotation() * Math::Euler(0.0f, -90.0f, 0.0f);
    res.position = q * p + location;
    res.normal = q * res.normal;
    return res;
}

bool CurveSample::operator==(const CurveSample& other) const {
    return CurveMath::Equal(location, other.location) && CurveMath::Equal(tangent, other.tangent) &&
           CurveMath::Equal(up, other.up) && CurveMath::Equal(scale, other.scale) && roll == other.roll &&
           distanceInCurve == other.distanceInCurve && timeInCurve == other.timeInCurve;
}
