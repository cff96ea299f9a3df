#pragma once

namespace engine {

class TypeRegistry;

/// Adds the animation components.
void RegisterAnimTypes(TypeRegistry& types);

}  // namespace engine
