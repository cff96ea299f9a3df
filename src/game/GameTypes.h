#pragma once

namespace engine {
class TypeRegistry;
}

/// Adds the game manager, the actions level data binds its buttons to, and the level
/// configuration records.
void RegisterGameTypes(engine::TypeRegistry& types);
