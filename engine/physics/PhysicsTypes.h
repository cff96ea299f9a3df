#pragma once

namespace engine {

class TypeRegistry;

/// Adds the colliders, bodies and the character controller, and the physics step of every fixed update.
void RegisterPhysicsTypes(TypeRegistry& types);

}  // namespace engine
