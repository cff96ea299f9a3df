/*
 * Starts a run section by switching the manager to the runner state, showing the player at the
 * start arrow and pointing the camera at it. Without a manager nothing happens; without a player
 * only the state changes.
 */
#include "sections/RunGameplay.h"

#include "engine/core/Field.h"
#include "engine/core/Log.h"
#include "game/GameManager.h"
#include "game/state/RunnerState.h"
#include "player/PlayerController.h"

void RunGameplay::StartGameplay() {
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    gm->ChangeState(*gm->runnerState());
    PlayerController* player = GameManager::Player();
    if (!player) return;
    if (!runnerStartArrow) {
        // Without a start arrow the runner comes back where it is: nothing to move it to.
        engine::Log::Info("RunGameplay " + std::to_string(gameplayId) + " has no runnerStartArrow");
    } else {
        player->FadeIn(runnerStartArrow->position(), startRunning ? PlayerStateEnum::Running : PlayerStateEnum::Idle);
    }
    gm->StartFollowCamera(&player->transform(), Game::State::EndLevelReasonEnum::Runner);
}

// Clears the reflected value too, so after a reset the runner starts idle unless startRunning is
// set again.
void RunGameplay::ResetGameplay() { startRunning = false; }

void RunGameplay::Reflect(engine::FieldVisitor& v) {
    GameplayBase::Reflect(v);
    v("runnerStartArrow", runnerStartArrow);
    v("startRunning", startRunning);
}
