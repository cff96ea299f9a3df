/*
 * Turns a centre, a radius and the object's scale into a Bullet sphere with an offset, or into an
 * error text when no usable sphere results.
 */
#include "engine/physics/SphereCollider.h"

#include "engine/core/Field.h"
#include "engine/physics/ColliderBody.h"
#include "engine/physics/BulletShapes.h"

namespace engine {

void SphereCollider::Reflect(FieldVisitor& v) {
    Collider::Reflect(v);
    ++detail::shapeEdits;  // the list may write the fields
    v("center", center.raw());
    v("radius", radius.raw());
}

void SphereCollider::GetShapeKey(ShapeKey& key) const { key.values = {center.x, center.y, center.z, radius}; }

bool SphereCollider::BuildShape(ColliderBody& body, Vector3 scale, std::string& error) {
    Vector3 s = glm::abs(scale);
    // The largest axis by size is used: radius 0.5 under scale (1, -3, 2) gives 1.5.
    float r = radius * std::max(s.x, std::max(s.y, s.z));
    if (!BulletShapes::Finite(center) || !std::isfinite(r)) {
        error = "has a non-finite center or radius";
        return false;
    }
    if (r <= 0.0f) {
        error = "has a zero radius (radius " + Math::FloatText(radius) + ", scale " + BulletShapes::Text(scale) + ")";
        return false;
    }
    body.shape = std::make_unique<btSphereShape>(r);
    // Signed scale, unlike the radius, so a mirrored object mirrors its centre too.
    body.offset = center * scale;
    return true;
}

}  // namespace engine
