/*
 * Ties a collider component to its Bullet collision object. Enabling registers it with the scene's
 * physics world; disabling or destroying it unregisters it, but only while the body still names a
 * world.
 */
#include "engine/physics/Collider.h"

#include "engine/core/Field.h"
#include "engine/core/Scene.h"
#include "engine/physics/ColliderBody.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

Collider::Collider() : body_(std::make_unique<ColliderBody>()) { body_->object.setUserPointer(this); }

Collider::~Collider() {
    if (body_->world) body_->world->Remove(*this);
}

void Collider::OnEnable() {
    if (Scene* scene = sceneObject().scene()) scene->Get<PhysicsWorld>().Add(*this);
}

void Collider::OnDisable() {
    if (body_->world) body_->world->Remove(*this);
}

Bounds Collider::bounds() const {
    Bounds b;
    // Outside the Bullet world there may be no shape to measure, so the default box is returned.
    if (!body_->inBullet) return b;
    btVector3 lo, hi;
    body_->object.getCollisionShape()->getAabb(body_->object.getWorldTransform(), lo, hi);
    b.SetMinMax(FromBullet(lo), FromBullet(hi));
    return b;
}

bool Collider::inWorld() const { return body_->inBullet; }

Rigidbody* Collider::attachedRigidbody() const {
    // Starts at the collider's own object; a disabled Rigidbody is passed over and the search goes
    // on upwards.
    for (SceneObject* o = &sceneObject(); o; o = o->parent())
        for (auto& c : o->components())
            if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && rb->isActiveAndEnabled()) return rb;
    return nullptr;
}

void Collider::Reflect(FieldVisitor& v) { v("isTrigger", isTrigger); }

}  // namespace engine
