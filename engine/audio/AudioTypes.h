#pragma once

namespace engine {

class TypeRegistry;

/// Adds the audio components.
void RegisterAudioTypes(TypeRegistry& types);

}  // namespace engine
