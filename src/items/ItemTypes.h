#pragma once

namespace engine {
class TypeRegistry;
}

/// Adds the pickups and obstacles a level places.
void RegisterItemTypes(engine::TypeRegistry& types);
