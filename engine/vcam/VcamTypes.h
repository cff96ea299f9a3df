#pragma once

namespace engine {

class TypeRegistry;

/// Adds the virtual cameras and the brain that blends them.
void RegisterVcamTypes(TypeRegistry& types);

}  // namespace engine
