#include "engine/physics/Rigidbody.h"

#include "engine/core/Field.h"
#include "engine/core/Scene.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

// Which colliders move depends on where bodies are; the world works it out again lazily.
void Rigidbody::OnEnable() {
    if (Scene* scene = sceneObject().scene()) scene->Get<PhysicsWorld>().ownersDirty_ = true;
}

void Rigidbody::OnDisable() {
    if (Scene* scene = sceneObject().scene())
        if (auto* world = scene->TryGet<PhysicsWorld>()) world->ownersDirty_ = true;
}

void Rigidbody::Reflect(FieldVisitor& v) { v("isKinematic", isKinematic); }

}  // namespace engine
