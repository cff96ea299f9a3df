#pragma once
// Box collision shape.

#include "engine/physics/Collider.h"

namespace engine {

/// An oriented box around `center`, turned with its object.
class BoxCollider : public Collider {
public:
    ShapeField<Vector3> center = Vector3(0.0f);  ///< Middle of the box in the object's local space (units).
    ShapeField<Vector3> size = Vector3(1.0f);    ///< Edge lengths in the object's local space (units).

    void Reflect(FieldVisitor& v) override;

protected:
    void GetShapeKey(ShapeKey& key) const override;
    bool BuildShape(ColliderBody& body, Vector3 scale, std::string& error) override;
};

}  // namespace engine
