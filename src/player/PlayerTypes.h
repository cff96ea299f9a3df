#pragma once

namespace engine {
class TypeRegistry;
}

/// Adds the player's controller and the camera that follows it.
void RegisterPlayerTypes(engine::TypeRegistry& types);
