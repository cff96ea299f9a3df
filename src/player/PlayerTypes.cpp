/*
 * Registers the camera follower and the player's controller as components, each under its class
 * name.
 */
#include "player/PlayerTypes.h"

#include "engine/core/TypeRegistry.h"
#include "player/CameraFollow.h"
#include "player/PlayerController.h"

void RegisterPlayerTypes(engine::TypeRegistry& types) {
    types.Component<CameraFollow>("CameraFollow");
    types.Component<PlayerController>("PlayerController");
}
