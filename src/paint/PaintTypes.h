#pragma once

namespace engine {
class TypeRegistry;
}

/// Adds the painting sandbox's components.
void RegisterPaintTypes(engine::TypeRegistry& types);
