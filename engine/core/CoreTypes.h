#pragma once

namespace engine {

class TypeRegistry;

/// Adds the scene model's own component types.
void RegisterCoreTypes(TypeRegistry& types);

}  // namespace engine
