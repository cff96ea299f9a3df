/*
 * Registers the concrete section, trigger and pool components, each under a string name. The
 * abstract GameplayBase is absent because it cannot be instantiated; its fields reach the
 * registered sections through inheritance.
 */
#include "sections/SectionTypes.h"

#include "engine/core/TypeRegistry.h"
#include "sections/BalanceGameplay.h"
#include "sections/BentGameplay.h"
#include "sections/BentMesh.h"
#include "sections/EndLevelGameplay.h"
#include "sections/EndLevelSection.h"
#include "sections/GameplayTrigger.h"
#include "sections/GoalZone.h"
#include "sections/PoolManager.h"
#include "sections/RunGameplay.h"

void RegisterSectionTypes(engine::TypeRegistry& types) {
    types.Component<BalanceGameplay>("BalanceGameplay");
    types.Component<BentGameplay>("BentGameplay");
    types.Component<BentMesh>("BentMesh");
    types.Component<EndLevelGameplay>("EndLevelGameplay");
    types.Component<EndLevelSection>("EndLevelSection");
    types.Component<GameplayTrigger>("GameplayTrigger");
    types.Component<GoalZone>("GoalZone");
    types.Component<RunGameplay>("RunGameplay");
    // The name keeps its namespace qualifier, unlike the others, whose classes are global.
    types.Component<Pool::PoolManager>("Pool::PoolManager");
}
