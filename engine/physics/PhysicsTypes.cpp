/*
 * Registers the physics components under their names and adds a frame system that, after the fixed
 * update, steps the collision world of the scene it is given.
 */
#include "engine/physics/PhysicsTypes.h"

#include "engine/core/Scene.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

namespace engine {

void RegisterPhysicsTypes(TypeRegistry& types) {
    types.Component<BoxCollider>("BoxCollider");
    types.Component<CapsuleCollider>("CapsuleCollider");
    types.Component<CharacterController>("CharacterController");
    types.Component<MeshCollider>("MeshCollider");
    types.Component<Rigidbody>("Rigidbody");
    types.Component<SphereCollider>("SphereCollider");
    types.FrameSystem(FramePhase::AfterFixedUpdate, "physics", [](Scene& scene) {
        // When TryGet gives null the scene has no collision world, and this phase does nothing for
        // it.
        if (auto* world = scene.TryGet<PhysicsWorld>()) world->Step();
    });
}

}  // namespace engine
