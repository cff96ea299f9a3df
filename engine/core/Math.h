#pragma once
// World math: y up, z forward along the track, x to the right; angles in degrees at every API.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <string>

namespace engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;  ///< Stored (w, x, y, z); glm::quat(w, x, y, z).
using Matrix4x4 = glm::mat4;
using Color = glm::vec4;       ///< r, g, b, a in 0..1.

namespace Math {

constexpr float kVectorEpsilon = 1e-10f;       ///< Squared distance under which two vectors are equal.
constexpr float kRotationEpsilon = 0.999999f;  ///< |dot| above which two rotations are equal.

inline Quaternion Identity() { return Quaternion(1.0f, 0.0f, 0.0f, 0.0f); }

/// Rotation of `degrees` about `axis` (need not be unit length).
Quaternion AngleAxis(float degrees, Vector3 axis);
/// Euler angles (degrees) applied about z first, then x, then y.
Quaternion Euler(Vector3 degrees);
inline Quaternion Euler(float x, float y, float z) { return Euler(Vector3(x, y, z)); }
/// Euler angles (degrees, each in [0, 360)) that give `q` back through Euler().
Vector3 EulerAngles(Quaternion q);
/// Rotation that maps +z to `forward` and +y as close as possible to `up`.
Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3(0, 1, 0));

bool Equal(Vector2 a, Vector2 b);     ///< Squared length of the difference below 1e-10.
bool Equal(Vector3 a, Vector3 b);
bool Equal(Vector4 a, Vector4 b);
bool Equal(Quaternion a, Quaternion b);  ///< |dot| above 0.999999.

/// Normalised vector, or zero when the length is at most 1e-5.
Vector3 Normalize(Vector3 v);
Vector2 Normalize(Vector2 v);
float Clamp01(float t);
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline Vector2 Lerp(Vector2 a, Vector2 b, float t) { return a + (b - a) * Clamp01(t); }
inline Vector3 Lerp(Vector3 a, Vector3 b, float t) { return a + (b - a) * Clamp01(t); }
inline Vector4 Lerp(Vector4 a, Vector4 b, float t) { return a + (b - a) * Clamp01(t); }
/// Moves `current` towards `target` by at most `maxDelta`, never past it.
Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDelta);
/// `v` scaled down to length `maxLength` when longer.
Vector3 ClampMagnitude(Vector3 v, float maxLength);
/// Translation, rotation, scale as one matrix.
Matrix4x4 TRS(Vector3 position, Quaternion rotation, Vector3 scale);

/// Shortest text that reads back as the same float ("10", "0.1", "1e-05").
std::string FloatText(float value);

}  // namespace Math
}  // namespace engine
