/*
 * Advances the level's chain when the player enters a volume tagged as a gameplay entry or exit.
 * Both tags act alike apart from the logged line; other tags do nothing.
 */
#include "sections/GameplayTrigger.h"

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "game/GameManager.h"
#include "game/Tags.h"

void GameplayTrigger::OnTriggerEnter(engine::Collider& other) {
    if (!other.CompareTag(Tags::PlayerTag)) return;
    if (CompareTag(Tags::EnterGameplayTag)) {
        engine::Log::Info("-------------------------Tags.EnterGameplayTag");
    } else if (CompareTag(Tags::ExitGameplayTag)) {
        engine::Log::Info("-------------------------Tags.ExitGameplayTag");
    } else {
        return;
    }
    if (GameManager* gm = GameManager::Instance()) gm->NextGameplay();
}
