/*
 * Turns a capsule's local radius, height and axis into a Bullet shape in scaled units, and reports
 * its fields to a visitor and as a shape key. A refused capsule leaves the body as it was.
 */
#include "engine/physics/CapsuleCollider.h"

#include "engine/core/Field.h"
#include "engine/physics/ColliderBody.h"
#include "engine/physics/BulletShapes.h"

namespace engine {

void CapsuleCollider::Reflect(FieldVisitor& v) {
    Collider::Reflect(v);
    ++detail::shapeEdits;  // the list may write the fields
    v("center", center.raw());
    v("radius", radius.raw());
    v("height", height.raw());
    v("axis", axis.raw());
}

void CapsuleCollider::GetShapeKey(ShapeKey& key) const {
    key.values = {center.x, center.y, center.z, radius, height, static_cast<float>(axis)};
}

bool CapsuleCollider::BuildShape(ColliderBody& body, Vector3 scale, std::string& error) {
    // Must come first, since axis indexes s below.
    if (axis < 0 || axis > 2) {
        error = "has axis " + std::to_string(axis) + " (expected 0, 1 or 2)";
        return false;
    }
    Vector3 s = glm::abs(scale);
    // For axis 1 and scale (2, 3, 1), across is 2, so radius 0.5 becomes 1 and height 2 becomes 6.
    float across = axis == 0 ? std::max(s.y, s.z) : axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
    float r = radius * across;
    float h = height * s[axis];
    if (!BulletShapes::Finite(center) || !std::isfinite(r) || !std::isfinite(h)) {
        error = "has a non-finite center, radius or height";
        return false;
    }
    // Height needs no such check, as Capsule clamps a short one to a sphere.
    if (r <= 0.0f) {
        error = "has a zero radius (radius " + Math::FloatText(radius) + ", scale " + BulletShapes::Text(scale) + ")";
        return false;
    }
    body.shape = BulletShapes::Capsule(r, h, axis);
    body.offset = center * scale;
    return true;
}

}  // namespace engine
