#pragma once

namespace engine {
class TypeRegistry;
}

/// Adds the kinds of level section, their triggers and the object pool.
void RegisterSectionTypes(engine::TypeRegistry& types);
