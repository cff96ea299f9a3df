/*
 * Registers the two shared components under the names by which the type registry knows them.
 */
#include "components/ComponentTypes.h"

#include "components/PathFollower.h"
#include "components/SpriteOutline.h"
#include "engine/core/TypeRegistry.h"

void RegisterComponentTypes(engine::TypeRegistry& types) {
    types.Component<PathFollower>("PathFollower");
    types.Component<SpriteOutline>("SpriteOutline");
}
