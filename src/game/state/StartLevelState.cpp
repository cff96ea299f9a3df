/*
 * Entering asks the game manager to start a new level, if a manager exists.
 */
#include "game/state/StartLevelState.h"

#include "game/GameManager.h"

namespace Game::State {

void StartLevelState::Enter() {
    if (GameManager* gm = GameManager::Instance()) gm->StartNewLevel();
}

}  // namespace Game::State
