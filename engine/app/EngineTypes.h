#pragma once

namespace engine {

class TypeRegistry;

/// Adds every engine subsystem's component types and frame steps to `types`, and the loaders of
/// the engine's asset files to the resource system.
void RegisterEngineTypes(TypeRegistry& types);

}  // namespace engine
