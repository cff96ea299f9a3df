#pragma once

namespace engine {
class TypeRegistry;
}

/// Adds the HUD and its widgets, the confetti and the sound manager.
void RegisterHudTypes(engine::TypeRegistry& types);
