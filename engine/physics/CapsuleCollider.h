#pragma once
// Capsule collision shape.

#include "engine/physics/Collider.h"

namespace engine {

/// A capsule along one local axis; shorter than its width it becomes a sphere.
class CapsuleCollider : public Collider {
public:
    ShapeField<Vector3> center = Vector3(0.0f);  ///< Middle in the object's local space (units).
    ShapeField<float> radius = 0.5f;   ///< Radius in local units; scaled by the larger of the two other axes.
    ShapeField<float> height = 2.0f;   ///< Full length, end caps included, in local units along `axis`.
    ShapeField<int> axis = 1;          ///< Local axis the capsule runs along: 0 x, 1 y, 2 z.

    void Reflect(FieldVisitor& v) override;

protected:
    void GetShapeKey(ShapeKey& key) const override;
    bool BuildShape(ColliderBody& body, Vector3 scale, std::string& error) override;
};

}  // namespace engine
