#pragma once
// Base of every collision shape component.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Bounds.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

namespace engine {

struct ColliderBody;
class Rigidbody;

namespace detail {
/// Counts assignments to shape fields; a physics world compares every collider's fields with
/// what it built only when this moved, so a query need not look at colliders nothing touched.
inline std::uint64_t shapeEdits = 0;
}  // namespace detail

/// A field a collider's shape is built from. It reads like the plain value; assign the whole
/// value (`box.size = {2, 1, 1}`), since writing one coordinate in place is not noticed.
template <class T, bool = std::is_class_v<T>>
class ShapeField : public T {
public:
    ShapeField() = default;
    ShapeField(const T& value) : T(value) {}
    ShapeField(const ShapeField&) = default;
    ShapeField& operator=(const ShapeField& other) { return *this = static_cast<const T&>(other); }
    ShapeField& operator=(const T& value) {
        T::operator=(value);
        ++detail::shapeEdits;
        return *this;
    }
    template <class U> ShapeField& operator+=(const U& u) { return *this = T(*this) + u; }
    template <class U> ShapeField& operator-=(const U& u) { return *this = T(*this) - u; }
    template <class U> ShapeField& operator*=(const U& u) { return *this = T(*this) * u; }
    template <class U> ShapeField& operator/=(const U& u) { return *this = T(*this) / u; }
    /// The value itself, for the field list (written only while the collider takes no part).
    T& raw() { return *this; }
};

template <class T>
class ShapeField<T, false> {
public:
    ShapeField(T value = T()) : value_(value) {}
    ShapeField(const ShapeField&) = default;
    ShapeField& operator=(const ShapeField& other) { return *this = other.value_; }
    ShapeField& operator=(T value) {
        value_ = value;
        ++detail::shapeEdits;
        return *this;
    }
    operator T() const { return value_; }
    template <class U> ShapeField& operator+=(const U& u) { return *this = static_cast<T>(value_ + u); }
    template <class U> ShapeField& operator-=(const U& u) { return *this = static_cast<T>(value_ - u); }
    template <class U> ShapeField& operator*=(const U& u) { return *this = static_cast<T>(value_ * u); }
    template <class U> ShapeField& operator/=(const U& u) { return *this = static_cast<T>(value_ / u); }
    T& raw() { return value_; }

private:
    T value_;
};

/// A shape that blocks character controllers and queries, or (as a trigger) reports overlaps.
/// It takes part only while its object is active and it is enabled; it follows its transform,
/// scale included, with every size and centre in the object's local units.
class Collider : public Component {
public:
    Collider();
    ~Collider() override;

    bool isTrigger = false;  ///< Reports OnTriggerEnter/Exit instead of blocking.

    /// World box around the shape as last placed; an empty box when it takes no part.
    Bounds bounds() const;
    /// Takes part in collision right now (enabled, on an active object, with a usable shape).
    bool inWorld() const;
    /// The enabled Rigidbody on this object or the nearest ancestor holding one, or null.
    Rigidbody* attachedRigidbody() const;

    void OnEnable() override;
    void OnDisable() override;
    void Reflect(FieldVisitor& v) override;

protected:
    /// Fingerprint of everything the shape is built from; a change rebuilds the shape.
    struct ShapeKey {
        std::array<float, 10> values{};
        std::weak_ptr<const void> source;  ///< Shared data the shape is built from (a mesh).
        std::uint64_t version = 0;         ///< That data's change counter.
    };
    virtual void GetShapeKey(ShapeKey& key) const = 0;
    /// True when the shape is built from data outside the collider's own shape fields (a mesh,
    /// another component), which the world then checks before every query.
    virtual bool shapeFromOutside() const { return false; }
    /// Builds the shape for the object's world scale; false (with the reason) when unusable.
    virtual bool BuildShape(ColliderBody& body, Vector3 scale, std::string& error) = 0;
    /// Trigger in effect (controllers are always solid).
    virtual bool actsAsTrigger() const { return isTrigger; }

private:
    friend class PhysicsWorld;
    friend class CharacterController;
    std::unique_ptr<ColliderBody> body_;
};

}  // namespace engine
