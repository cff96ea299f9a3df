#pragma once

namespace engine {
class TypeRegistry;
}

/// Adds the small shared behaviours (path following, sprite outlines).
void RegisterComponentTypes(engine::TypeRegistry& types);
