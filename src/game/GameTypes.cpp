/*
 * Registers the game manager component, two named actions that look the manager up on each call
 * and do nothing without one, and the level record as a data asset.
 */
#include "game/GameTypes.h"

#include "engine/assets/Resources.h"
#include "engine/core/TypeRegistry.h"
#include "game/GameManager.h"
#include "game/LevelConfig.h"

void RegisterGameTypes(engine::TypeRegistry& types) {
    types.Component<GameManager>("GameManager");
    types.Action("GameManager.ResetLevel", [] {
        if (GameManager* gm = GameManager::Instance()) gm->ResetLevel();
    });
    types.Action("GameManager.OnMoveToNextLevel", [] {
        if (GameManager* gm = GameManager::Instance()) gm->OnMoveToNextLevel();
    });
    engine::Resources::RegisterDataAsset<LevelConfig>();
}
