/*
 * Reports a box's fields to a visitor and as a shape key, and builds its Bullet shape in scaled
 * units. On bad values BuildShape sets `error` and returns false before it touches the body.
 */
#include "engine/physics/BoxCollider.h"

#include "engine/core/Field.h"
#include "engine/physics/ColliderBody.h"
#include "engine/physics/BulletShapes.h"

#include <algorithm>

namespace engine {

void BoxCollider::Reflect(FieldVisitor& v) {
    Collider::Reflect(v);
    ++detail::shapeEdits;  // the list may write the fields
    v("center", center.raw());
    v("size", size.raw());
}

void BoxCollider::GetShapeKey(ShapeKey& key) const {
    key.values = {center.x, center.y, center.z, size.x, size.y, size.z};
}

bool BoxCollider::BuildShape(ColliderBody& body, Vector3 scale, std::string& error) {
    // Bullet wants half extents: size (2, 1, 4) at scale (-1, 2, 0.5) gives (1, 1, 1), as abs
    // drops the mirroring.
    Vector3 half = glm::abs(size * scale) * 0.5f;
    if (!BulletShapes::Finite(center) || !BulletShapes::Finite(half)) {
        error = "has a non-finite center or size";
        return false;
    }
    if (half.x <= 0.0f || half.y <= 0.0f || half.z <= 0.0f) {
        error = "has a zero extent (size " + BulletShapes::Text(size) + ", scale " + BulletShapes::Text(scale) + ")";
        return false;
    }
    auto box = std::make_unique<btBoxShape>(ToBullet(half));
    // Bullet keeps the margin inside the box; thin boxes need a thinner one.
    box->setMargin(std::min(0.04f, 0.25f * std::min({half.x, half.y, half.z})));
    body.shape = std::move(box);
    // The sign of the scale is kept here, so mirroring moves the box to the other side.
    body.offset = center * scale;
    return true;
}

}  // namespace engine
