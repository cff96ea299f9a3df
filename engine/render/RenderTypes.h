#pragma once

namespace engine {

class TypeRegistry;

/// Adds the cameras, lights and renderers.
void RegisterRenderTypes(TypeRegistry& types);

}  // namespace engine
