#pragma once
// Sphere collision shape.

#include "engine/physics/Collider.h"

namespace engine {

/// A sphere; a non-uniform scale uses its largest axis.
class SphereCollider : public Collider {
public:
    ShapeField<Vector3> center = Vector3(0.0f);  ///< Middle in the object's local space (units).
    ShapeField<float> radius = 0.5f;   ///< Radius in local units.

    void Reflect(FieldVisitor& v) override;

protected:
    void GetShapeKey(ShapeKey& key) const override;
    bool BuildShape(ColliderBody& body, Vector3 scale, std::string& error) override;
};

}  // namespace engine
