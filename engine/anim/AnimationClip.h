#pragma once
// Keyframed bone motion: local position, rotation and scale curves addressed by bone path.

#include "engine/core/Asset.h"
#include "engine/core/Math.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>
#include <vector>

namespace engine {

class Transform;

/// How a curve runs from one key to the next.
enum class Interpolation {
    Linear,       ///< Straight between the keys (rotations: along the shortest arc).
    Step,         ///< Holds each key's value until the next key.
    CubicSpline,  ///< Hermite curve through the keys with their in and out tangents.
};

/// One key of a three-component curve.
struct Vector3Key {
    float time = 0.0f;     ///< Clip time of the key (s).
    Vector3 value{0.0f};   ///< Position (units), Euler angles (degrees) or scale.
    Vector3 inTangent{0.0f};   ///< Slope arriving at the key, per second (cubic spline only).
    Vector3 outTangent{0.0f};  ///< Slope leaving the key, per second (cubic spline only).
};

/// One key of a rotation curve read from a model file.
struct QuaternionKey {
    float time = 0.0f;                   ///< Clip time of the key (s).
    Quaternion value = Math::Identity(); ///< Local rotation.
    Vector4 inTangent{0.0f};             ///< Slope arriving at the key as (x, y, z, w), per second (cubic spline only).
    Vector4 outTangent{0.0f};            ///< Slope leaving the key as (x, y, z, w), per second (cubic spline only).
};

/// The curves of one bone; an empty curve leaves that part of the bone alone.
struct BoneCurve {
    std::string path;                 ///< Bone path below the animated object ("Hips/Spine"; "" is the object).
    std::vector<Vector3Key> position; ///< Local position keys, in time order.
    std::vector<Vector3Key> rotation; ///< Local Euler-angle keys (degrees), in time order.
    std::vector<Vector3Key> scale;    ///< Local scale keys, in time order.
    /// Local rotation keys as quaternions, in time order; they take the place of `rotation` when present.
    std::vector<QuaternionKey> orientation{};
    Interpolation positionMode = Interpolation::Linear;     ///< Between `position` keys.
    Interpolation rotationMode = Interpolation::Linear;     ///< Between `rotation` or `orientation` keys.
    Interpolation scaleMode = Interpolation::Linear;        ///< Between `scale` keys.
};

/// An animation of bone transforms, sampled with linear interpolation between keys.
class AnimationClip : public Asset {
public:
    enum class Wrap { Loop, Once };

    float length = 1.0f;            ///< Duration (s).
    Wrap wrap = Wrap::Loop;         ///< What happens past `length`: start over, or hold the last pose.
    std::vector<BoneCurve> curves;  ///< One entry per animated bone.

    /// Reads a clip from a JSON file; on failure returns null and says why (file and JSON path) in `error`.
    static std::shared_ptr<AnimationClip> LoadFromFile(const std::string& file, std::string& error);
    /// Same from parsed JSON; `file` only names the source in messages.
    static std::shared_ptr<AnimationClip> FromJson(const nlohmann::json& json, const std::string& file, std::string& error);

    /// Clip time for a playing time (s): wrapped into [0, length) when looping, held at the end otherwise.
    float WrapTime(float time, bool loop) const;

    /// Value of `keys` at clip time `time`: the nearest end key outside the keys' range.
    static Vector3 Evaluate(const std::vector<Vector3Key>& keys, float time,
                            Interpolation mode = Interpolation::Linear);
    /// Rotation of `keys` at clip time `time`, as above; always of unit length.
    static Quaternion Evaluate(const std::vector<QuaternionKey>& keys, float time,
                               Interpolation mode = Interpolation::Linear);
    /// Poses `target` with `curve` at clip time `time` (no wrapping).
    static void Apply(const BoneCurve& curve, Transform& target, float time);
};

}  // namespace engine
