/*
 * Turns JSON into keyframe curves and samples those curves onto transforms. Loading goes from the
 * file's text through the parser to FromJson, which passes each curve to ReadCurve and each key
 * array to ReadKeys; a failed check throws, and FromJson turns the exception into an error text
 * and a null clip. During playback a caller first maps its running time with WrapTime and hands
 * the result to Apply, which calls Evaluate for each channel that has keys. Evaluate depends on
 * keys being in time order, which the reader enforces.
 */
#include "engine/anim/AnimationClip.h"
#include "engine/core/JsonText.h"

#include "engine/core/Field.h"
#include "engine/core/Transform.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace engine {
namespace {

void ReadKeys(const nlohmann::json& v, std::vector<Vector3Key>& out, float length, ReadContext& ctx) {
    if (!v.is_array()) ctx.Fail("expected an array of [t, x, y, z] keys");
    out.clear();
    for (std::size_t i = 0; i < v.size(); ++i) {
        detail::PathScope scope(ctx, std::to_string(i));
        const auto& k = v[i];
        if (!k.is_array() || k.size() != 4 || !std::all_of(k.begin(), k.end(), [](auto& n) { return n.is_number(); }))
            ctx.Fail("expected a key [t, x, y, z] of four numbers");
        Vector3Key key{k[0].get<float>(), Vector3(k[1].get<float>(), k[2].get<float>(), k[3].get<float>())};
        // The slack accepts a key slightly past the end: with length 1, a time of 1.00005 passes
        // and 1.001 fails.
        if (key.time < 0.0f || key.time > length + 1e-4f) ctx.Fail("expected a key time within 0..length");
        // Locate's binary search needs sorted keys. Equal times are accepted and make a jump: with
        // keys at 0, 1, 1 and 2, a time just below 1 blends towards the first of the pair, and
        // from 1 on the blend starts at the second.
        if (!out.empty() && key.time < out.back().time) ctx.Fail("expected keys in time order");
        out.push_back(key);
    }
}

void ReadCurve(const nlohmann::json& v, BoneCurve& curve, float length, ReadContext& ctx) {
    if (!v.is_object()) ctx.Fail("expected an object with \"path\" and key arrays");
    bool hasPath = false;
    for (auto it = v.begin(); it != v.end(); ++it) {
        // While it lives, the scope adds this key to the JSON path that an error message names.
        detail::PathScope scope(ctx, it.key());
        if (it.key() == "path") {
            if (!it->is_string()) ctx.Fail("expected a bone path string");
            curve.path = it->get<std::string>();
            hasPath = true;
        } else if (it.key() == "position") {
            ReadKeys(*it, curve.position, length, ctx);
        } else if (it.key() == "rotation") {
            ReadKeys(*it, curve.rotation, length, ctx);
        } else if (it.key() == "scale") {
            ReadKeys(*it, curve.scale, length, ctx);
        } else {
            ctx.Fail("unknown key (expected path, position, rotation or scale)");
        }
    }
    // Only a missing path fails; an empty one is valid because it addresses the animated object
    // itself.
    if (!hasPath) ctx.Fail("missing \"path\"");
}

}  // namespace

std::shared_ptr<AnimationClip> AnimationClip::LoadFromFile(const std::string& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file + ": cannot be read";
        return nullptr;
    }
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json json;
    if (!JsonText::Parse(text.str(), file, json, error)) return nullptr;
    return FromJson(json, file, error);
}

std::shared_ptr<AnimationClip> AnimationClip::FromJson(const nlohmann::json& json, const std::string& file,
                                                       std::string& error) {
    auto clip = std::make_shared<AnimationClip>();
    ReadContext ctx;
    ctx.file = file;
    try {
        if (!json.is_object()) ctx.Fail("expected an object with \"length\", \"loop\" and \"curves\"");
        for (auto it = json.begin(); it != json.end(); ++it) {
            // Rejecting unknown keys makes a misspelled "length" an error instead of a clip that
            // silently keeps its default.
            if (it.key() != "length" && it.key() != "loop" && it.key() != "curves") {
                detail::PathScope scope(ctx, it.key());
                ctx.Fail("unknown key (expected length, loop or curves)");
            }
        }
        // Length must be read before the curves, whatever their order in the file, since each key
        // time is checked against it.
        if (json.contains("length")) {
            detail::PathScope scope(ctx, "length");
            const auto& v = json["length"];
            if (!v.is_number() || v.get<float>() < 0.0f || !std::isfinite(v.get<float>()))
                ctx.Fail("expected a length of zero or more seconds");
            clip->length = v.get<float>();
        }
        if (json.contains("loop")) {
            detail::PathScope scope(ctx, "loop");
            if (!json["loop"].is_boolean()) ctx.Fail("expected true or false");
            clip->wrap = json["loop"].get<bool>() ? Wrap::Loop : Wrap::Once;
        }
        if (json.contains("curves")) {
            detail::PathScope scope(ctx, "curves");
            const auto& curves = json["curves"];
            if (!curves.is_array()) ctx.Fail("expected an array of bone curves");
            for (std::size_t i = 0; i < curves.size(); ++i) {
                detail::PathScope item(ctx, std::to_string(i));
                BoneCurve curve;
                ReadCurve(curves[i], curve, clip->length, ctx);
                clip->curves.push_back(std::move(curve));
            }
        }
    } catch (const LoadError& e) {
        // The partly filled clip is dropped here, so the caller gets a complete clip or null.
        error = e.what();
        return nullptr;
    }
    return clip;
}

float AnimationClip::WrapTime(float time, bool loop) const {
    // A clip of zero length has a single pose, and fmod by zero would yield NaN.
    if (length <= 0.0f) return 0.0f;
    if (!loop) return std::clamp(time, 0.0f, length);
    float t = std::fmod(time, length);
    // The remainder from fmod keeps the sign of the time, which goes negative in backward
    // playback. With length 2, a time of 5 gives 1, and -0.5 gives -0.5, shifted to 1.5.
    return t < 0.0f ? t + length : t;
}

namespace {

// The pair of keys around `time` and how far along between them it is (0..1); null `prev` when
// `time` is at or beyond an end, where `next` is that end key.
template <class Key>
struct Span {
    const Key* prev = nullptr;
    const Key* next = nullptr;
    float u = 0.0f;
    float length = 0.0f;  // seconds between the two keys
};

// Needs at least one key; both Evaluate overloads return early on an empty list. With keys at 0, 1
// and 3, time 2 gives the keys at 1 and 3, a length of 2 and u = 0.5.
template <class Key>
Span<Key> Locate(const std::vector<Key>& keys, float time) {
    Span<Key> s;
    if (time <= keys.front().time) {
        s.next = &keys.front();
        return s;
    }
    if (time >= keys.back().time) {
        s.next = &keys.back();
        return s;
    }
    // Finds the first key later than the time. Between the first and last key there is one, and it
    // has a predecessor, so stepping back by one is valid.
    auto next = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const Key& k) { return t < k.time; });
    s.prev = &*(next - 1);
    s.next = &*next;
    s.length = s.next->time - s.prev->time;
    s.u = s.length > 0.0f ? (time - s.prev->time) / s.length : 1.0f;
    return s;
}

// Cubic Hermite blend of two values with their slopes scaled to the span's length.
template <class V>
V Hermite(const V& p0, const V& m0, const V& p1, const V& m1, float u, float length) {
    // At u = 0 only p0 has weight, and at u = 1 only p1, so the curve passes through its keys. At
    // u = 0.5 each value weighs 0.5, and the slopes add length/8 times m0 and subtract length/8
    // times m1.
    const float u2 = u * u, u3 = u2 * u;
    return p0 * (2 * u3 - 3 * u2 + 1) + m0 * (length * (u3 - 2 * u2 + u)) + p1 * (-2 * u3 + 3 * u2) +
           m1 * (length * (u3 - u2));
}

}  // namespace

Vector3 AnimationClip::Evaluate(const std::vector<Vector3Key>& keys, float time, Interpolation mode) {
    // Zero would be a poor default for a scale, so Apply skips empty curves before they get here.
    if (keys.empty()) return Vector3(0.0f);
    const Span<Vector3Key> s = Locate(keys, time);
    if (!s.prev) return s.next->value;
    switch (mode) {
        case Interpolation::Step: return s.u < 1.0f ? s.prev->value : s.next->value;
        case Interpolation::CubicSpline:
            return Hermite(s.prev->value, s.prev->outTangent, s.next->value, s.next->inTangent, s.u, s.length);
        case Interpolation::Linear: break;
    }
    return s.prev->value + (s.next->value - s.prev->value) * s.u;
}

Quaternion AnimationClip::Evaluate(const std::vector<QuaternionKey>& keys, float time, Interpolation mode) {
    if (keys.empty()) return Math::Identity();
    const Span<QuaternionKey> s = Locate(keys, time);
    if (!s.prev) return glm::normalize(s.next->value);
    switch (mode) {
        case Interpolation::Step: return glm::normalize(s.u < 1.0f ? s.prev->value : s.next->value);
        case Interpolation::CubicSpline: {
            // The tangents are stored as x, y, z, w while the quaternion constructor takes w
            // first, so values are repacked for the blend and unpacked afterwards.
            const auto xyzw = [](Quaternion q) { return Vector4(q.x, q.y, q.z, q.w); };
            const Vector4 v = Hermite(xyzw(s.prev->value), s.prev->outTangent, xyzw(s.next->value), s.next->inTangent,
                                      s.u, s.length);
            const Quaternion q(v.w, v.x, v.y, v.z);
            // Blending component by component does not keep unit length and can even reach zero,
            // which cannot be normalized; the earlier key's rotation is used then.
            return glm::length(q) > 0.0f ? glm::normalize(q) : glm::normalize(s.prev->value);
        }
        case Interpolation::Linear: break;
    }
    return glm::normalize(glm::slerp(s.prev->value, s.next->value, s.u));
}

void AnimationClip::Apply(const BoneCurve& curve, Transform& target, float time) {
    if (!curve.position.empty()) target.SetLocalPosition(Evaluate(curve.position, time, curve.positionMode));
    if (!curve.orientation.empty()) {
        target.SetLocalRotation(Evaluate(curve.orientation, time, curve.rotationMode));
    } else if (!curve.rotation.empty()) {
        // Euler keys interpolate per angle, so a key pair 0 → 360 turns a full circle as authored.
        target.SetLocalRotation(Math::Euler(Evaluate(curve.rotation, time, curve.rotationMode)));
    }
    if (!curve.scale.empty()) target.SetLocalScale(Evaluate(curve.scale, time, curve.scaleMode));
}

}  // namespace engine
