#pragma once
// Base of every collision shape component.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Bounds.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace engine {

struct ColliderBody;
class Rigidbody;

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
