/*
 * Ties each item component class to the text name it has in the type registry. The names repeat
 * the class names, but they are separate strings, so renaming a class leaves its registered name
 * as it was until the string changes too.
 */
#include "items/ItemTypes.h"

#include "engine/core/TypeRegistry.h"
#include "items/BadItem.h"
#include "items/Cutter.h"
#include "items/FrameObstacle.h"
#include "items/GoodItem.h"
#include "items/Guillotine.h"
#include "items/MeshRotator.h"
#include "items/MovingCutter.h"
#include "items/ObstacleCollision.h"
#include "items/SeekerSight.h"

void RegisterItemTypes(engine::TypeRegistry& types) {
    types.Component<BadItem>("BadItem");
    types.Component<Cutter>("Cutter");
    types.Component<FrameObstacle>("FrameObstacle");
    types.Component<GoodItem>("GoodItem");
    types.Component<Guillotine>("Guillotine");
    types.Component<MeshRotator>("MeshRotator");
    types.Component<MovingCutter>("MovingCutter");
    types.Component<ObstacleCollision>("ObstacleCollision");
    types.Component<SeekerSight>("SeekerSight");
}
