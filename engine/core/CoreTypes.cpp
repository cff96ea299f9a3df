/*
 * Registers Transform under the type name that level data writes.
 */
#include "engine/core/CoreTypes.h"

#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

void RegisterCoreTypes(TypeRegistry& types) {
    types.Component<Transform>("Transform");
}

}  // namespace engine
