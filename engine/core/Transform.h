#pragma once
// Position, rotation and scale of a scene object, relative to its parent.

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

enum class Space { World, Self };

/// Every scene object has exactly one, created with it. The hierarchy itself lives on SceneObject.
class Transform final : public Component {
public:
    Vector3 localPosition() const { return localPosition_; }
    Quaternion localRotation() const { return localRotation_; }
    Vector3 localScale() const { return localScale_; }
    Vector3 localEulerAngles() const { return Math::EulerAngles(localRotation_); }
    void SetLocalPosition(Vector3 p) { localPosition_ = p; Touch(); }
    void SetLocalRotation(Quaternion q) { localRotation_ = q; Touch(); }
    void SetLocalScale(Vector3 s) { localScale_ = s; Touch(); }
    void SetLocalEulerAngles(Vector3 degrees) { SetLocalRotation(Math::Euler(degrees)); }

    Vector3 position() const;                ///< World position.
    void SetPosition(Vector3 world);
    Quaternion rotation() const;             ///< World rotation.
    void SetRotation(Quaternion world);
    Vector3 eulerAngles() const { return Math::EulerAngles(rotation()); }  ///< World Euler angles (degrees).
    void SetEulerAngles(Vector3 degrees) { SetRotation(Math::Euler(degrees)); }
    void SetPositionAndRotation(Vector3 world, Quaternion rotation);
    Vector3 lossyScale() const;              ///< World scale, ignoring skew.

    Vector3 forward() const { return rotation() * Vector3(0, 0, 1); }
    Vector3 right() const { return rotation() * Vector3(1, 0, 0); }
    Vector3 up() const { return rotation() * Vector3(0, 1, 0); }

    Matrix4x4 localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const;
    Vector3 TransformPoint(Vector3 local) const;          ///< Local point to world.
    Vector3 InverseTransformPoint(Vector3 world) const;
    Vector3 TransformDirection(Vector3 local) const;      ///< Rotation only.
    Vector3 InverseTransformDirection(Vector3 world) const;
    Vector3 TransformVector(Vector3 local) const;         ///< Rotation and scale.

    /// Turns by Euler angles (degrees), about the own axes (Self) or the world axes.
    void Rotate(Vector3 eulerDegrees, Space space = Space::Self);
    void Rotate(Vector3 axis, float degrees, Space space = Space::Self);
    void Translate(Vector3 delta, Space space = Space::Self);
    /// Points forward at `worldTarget` with `worldUp` as close to up as possible.
    void LookAt(Vector3 worldTarget, Vector3 worldUp = Vector3(0, 1, 0));

    Transform* parent() const;
    /// Re-parents; with `worldPositionStays` the world pose is kept, otherwise the local one.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const;
    Transform* GetChild(int index) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    /// Descendant by "a/b" path, or null.
    Transform* Find(const std::string& path) const;

    /// Bumped by every change of this transform (not of its parents).
    std::uint64_t version() const { return version_; }
    /// Changes whenever localToWorldMatrix may have changed (this transform's or an ancestor's
    /// change, or a re-parenting); equal values mean the same matrix.
    std::uint64_t worldStamp() const;

    void Reflect(FieldVisitor& visitor) override;

private:
    friend class Scene;
    void Touch();
    void ForgetWorld();
    const Matrix4x4& World() const;
    Vector3 localPosition_{0.0f};
    Quaternion localRotation_ = Math::Identity();
    Vector3 localScale_{1.0f};
    std::uint64_t version_ = 0;
    // The world matrix as last worked out. A valid one always has valid ancestors, so a change
    // stops walking down where the matrices are already stale.
    mutable Matrix4x4 world_{1.0f};
    mutable std::uint64_t worldStamp_ = 0;
    mutable bool worldValid_ = false;
    bool queued_ = false;  // waiting in the scene's list of changed transforms
};

}  // namespace engine
