/*
 * Builds and decomposes rotations, composes transform matrices, and adds vector helpers and
 * float-to-text conversion on top of glm. Angles are passed in and out in degrees and converted to
 * radians inside. Euler and EulerAngles are a pair that share one rotation order, so changing one
 * means changing the other.
 */
#include "engine/core/Math.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace engine::Math {

Quaternion AngleAxis(float degrees, Vector3 axis) {
    float len = glm::length(axis);
    // A zero axis has no direction, and dividing by its length would give NaN.
    if (len <= 0.0f) return Identity();
    return glm::angleAxis(glm::radians(degrees), axis / len);
}

Quaternion Euler(Vector3 d) {
    Quaternion qx = glm::angleAxis(glm::radians(d.x), Vector3(1, 0, 0));
    Quaternion qy = glm::angleAxis(glm::radians(d.y), Vector3(0, 1, 0));
    Quaternion qz = glm::angleAxis(glm::radians(d.z), Vector3(0, 0, 1));
    // The rightmost factor applies first: z, then x, then y, about fixed axes.
    return qy * qx * qz;
}

namespace {
float Wrap360(float a) {
    a = std::fmod(a, 360.0f);
    if (a < 0) a += 360.0f;
    // A tiny negative angle such as -1e-9 plus 360 rounds to exactly 360, which has to become 0 to
    // stay in [0, 360).
    if (a >= 360.0f) a -= 360.0f;
    return a;
}
}  // namespace

Vector3 EulerAngles(Quaternion q) {
    // R = Ry * Rx * Rz; the x angle comes from the (z-column, y-row) element.
    glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // glm is column-major: m[col][row].
    float sx = -m[2][1];
    // Rounding can push the value just past 1, where asin returns NaN.
    sx = std::clamp(sx, -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    // Near x = 90 or -90 degrees cos x vanishes, and both atan2 calls would work on arguments
    // close to zero.
    if (std::abs(sx) < 0.9999999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: put everything into y.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    // Wrapping makes an x of -30 degrees come back as 330.
    return Vector3(Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z)));
}

Quaternion LookRotation(Vector3 forward, Vector3 up) {
    float fl = glm::length(forward);
    if (fl < 1e-6f) return Identity();
    Vector3 f = forward / fl;
    Vector3 r = glm::cross(up, f);
    float rl = glm::length(r);
    if (rl < 1e-6f) {
        // Forward parallel to up: any right-hand axis perpendicular to forward will do.
        r = glm::cross(std::abs(f.y) < 0.9f ? Vector3(0, 1, 0) : Vector3(1, 0, 0), f);
        // The helper axis is picked away from `f`, so this length is not near zero: with |f.y|
        // below 0.9 it is at least about 0.43.
        rl = glm::length(r);
    }
    r /= rl;
    Vector3 u = glm::cross(f, r);
    // The columns are right, up and forward, so the rotation takes local +z onto `forward`.
    glm::mat3 m(r, u, f);
    return glm::normalize(glm::quat_cast(m));
}

// The squared distance is compared, so kVectorEpsilon is in squared units.
bool Equal(Vector2 a, Vector2 b) { Vector2 d = a - b; return glm::dot(d, d) < kVectorEpsilon; }
bool Equal(Vector3 a, Vector3 b) { Vector3 d = a - b; return glm::dot(d, d) < kVectorEpsilon; }
bool Equal(Vector4 a, Vector4 b) { Vector4 d = a - b; return glm::dot(d, d) < kVectorEpsilon; }
// q and -q are the same rotation, so a dot product near -1 counts as equal too.
bool Equal(Quaternion a, Quaternion b) { return std::abs(glm::dot(a, b)) > kRotationEpsilon; }

Vector3 Normalize(Vector3 v) {
    float len = glm::length(v);
    return len > 1e-5f ? v / len : Vector3(0.0f);
}
Vector2 Normalize(Vector2 v) {
    float len = glm::length(v);
    return len > 1e-5f ? v / len : Vector2(0.0f);
}

float Clamp01(float t) { return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t); }

Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDelta) {
    Vector3 d = target - current;
    float dist = glm::length(d);
    // Landing exactly on the target prevents overshoot. The zero test covers a negative maxDelta,
    // where the first test fails and the division would be by zero.
    if (dist <= maxDelta || dist == 0.0f) return target;
    return current + d / dist * maxDelta;
}

Vector3 ClampMagnitude(Vector3 v, float maxLength) {
    float len = glm::length(v);
    if (len > maxLength && len > 0.0f) return v / len * maxLength;
    return v;
}

Matrix4x4 TRS(Vector3 position, Quaternion rotation, Vector3 scale) {
    Matrix4x4 m = glm::mat4_cast(rotation);
    // Scaling the columns equals rotation times scale, so a point is scaled first, then rotated,
    // then moved.
    m[0] *= scale.x;
    m[1] *= scale.y;
    m[2] *= scale.z;
    m[3] = Vector4(position, 1.0f);
    return m;
}

std::string FloatText(float value) {
#if defined(__cpp_lib_to_chars)
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    // to_chars writes no terminator, so the text ends at res.ptr.
    return std::string(buf, res.ptr);
#else
    // A standard library without floating-point to_chars: the same text, the shortest that reads
    // back as `value`, fixed or scientific whichever is shorter (fixed on a tie).
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    const std::string sign = std::signbit(value) ? "-" : "";
    if (value == 0.0f) return sign + "0";
    char buf[64];
    // Precision p prints p + 1 significant digits; nine are enough for any float to read back, so
    // the last pass matches at the latest.
    for (int precision = 0; precision < 9; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*e", precision, static_cast<double>(std::fabs(value)));
        if (std::strtof(buf, nullptr) == std::fabs(value)) break;
    }
    const std::string sci(buf);
    const std::size_t e = sci.find('e');
    // With precision 0 the text has no point, as in 5e-02, and there is only the first digit to
    // take.
    std::string digits = sci.substr(0, 1) + (e > 2 ? sci.substr(2, e - 2) : "");
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int exponent = std::atoi(sci.c_str() + e + 1);
    const int n = static_cast<int>(digits.size());
    std::string fixed;
    if (exponent >= n - 1) {
        // A whole number is written out exactly, every digit of it.
        std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(std::fabs(value)));
        fixed = buf;
    } else if (exponent >= 0) {
        const auto point = static_cast<std::size_t>(exponent + 1);
        // 1.5 has digits 15 and exponent 0, so the point goes after one digit.
        fixed = digits.substr(0, point) + "." + digits.substr(point);
    } else {
        // 0.05 has digit 5 and exponent -2, so one zero follows the point.
        fixed = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    char exp[16];
    std::snprintf(exp, sizeof exp, "e%c%02d", exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
    const std::string scientific = digits.substr(0, 1) + (n > 1 ? "." + digits.substr(1) : "") + exp;
    // 0.001 ties with 1e-03 at five characters and stays fixed; 0.0001 is longer than 1e-04 and
    // turns scientific.
    return sign + (fixed.size() <= scientific.size() ? fixed : scientific);
#endif
}

}  // namespace engine::Math
