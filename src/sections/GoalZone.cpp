/*
 * Ends the level as a success when the active player walks in, then starts the dance. The state
 * checks make a second entry, or one after a loss, harmless to the result.
 */
#include "sections/GoalZone.h"

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "game/GameManager.h"
#include "game/Tags.h"
#include "game/state/EndLevelState.h"
#include "game/state/StartLevelState.h"
#include "game/state/StateMachine.h"
#include "player/PlayerController.h"

void GoalZone::OnTriggerEnter(engine::Collider& other) {
    if (!other.CompareTag(Tags::PlayerTag)) return;
    GameManager* gm = GameManager::Instance();
    auto* player = other.GetComponent<PlayerController>();
    // characterIsActive is false while the runner is faded out, so a hidden runner cannot win.
    if (!gm || !player || !player->characterIsActive || !gm->stateMachine()) return;
    Game::State::State* state = gm->stateMachine()->currentState();
    if (state == gm->EndLevelState() || state == gm->StartLevelState()) return;
    engine::Log::Info("GoalZone: the player reached " + sceneObject().name);
    gm->OnEndLevelPlayerHit(Game::State::EndLevelReasonEnum::Success);
    // After the change: leaving the input state puts the player back to idle.
    player->SetAnimation(PlayerStateEnum::Dancing);
}
