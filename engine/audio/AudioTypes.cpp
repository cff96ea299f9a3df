/*
 * Registers AudioSource under the type name that level data writes.
 */
#include "engine/audio/AudioTypes.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

void RegisterAudioTypes(TypeRegistry& types) {
    types.Component<AudioSource>("AudioSource");
}

}  // namespace engine
