#include "ui/Feedback.h"

#include "engine/core/Transform.h"
#include "game/GameManager.h"
#include "player/PlayerController.h"
#include "ui/HUD.h"
#include "ui/SoundManager.h"

using Game::State::EndLevelReasonEnum;

namespace {

// The five bundled sounds, one per kind of event: a soft swell for a pickup, a hiss for a cut or
// a wall, a falling sweep for a fall, the fanfare for a win and a tick for a press.
void Play(std::shared_ptr<engine::AudioClip> SoundManager::*clip) {
    if (SoundManager* sounds = SoundManager::Instance()) sounds->PlayFeedback(sounds->*clip);
}

}  // namespace

void Feedback::ItemCollected() { Play(&SoundManager::paint); }

void Feedback::DiamondCollected() {
    Play(&SoundManager::paint);
    if (HUD* hud = HUD::Instance()) hud->AddDiamond();
}

void Feedback::LevelEnded(EndLevelReasonEnum reason) {
    switch (reason) {
        case EndLevelReasonEnum::Success: {
            Play(&SoundManager::endLevel);
            HUD* hud = HUD::Instance();
            PlayerController* player = GameManager::Player();
            if (hud) hud->CompleteProgress();
            if (hud && player) hud->FireConfetti(player->transform().position());
            break;
        }
        case EndLevelReasonEnum::Obstacle:
            Play(&SoundManager::sprayCan);
            break;
        case EndLevelReasonEnum::FallingHigh:
        case EndLevelReasonEnum::BentFalling:
        case EndLevelReasonEnum::MissingBentFalling:
            Play(&SoundManager::peeling);
            break;
        default:
            break;
    }
}

void Feedback::ButtonPressed() { Play(&SoundManager::tick); }
