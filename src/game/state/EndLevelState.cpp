/*
 * Runs the end of a level according to `endLevelReason`, which has to be set before the state is
 * entered. Entry reports the result and starts a coroutine that plays the ending for that reason,
 * waits, and then shows a page. The logic step only matters for a win, while the player is still
 * falling towards the goal.
 */
#include "game/state/EndLevelState.h"

#include "engine/analytics/Analytics.h"
#include "engine/async/Delay.h"
#include "game/GameManager.h"
#include "player/PlayerController.h"
#include "ui/Feedback.h"
#include "ui/HUD.h"

namespace Game::State {

void EndLevelState::Enter() {
    if (HUD* hud = HUD::Instance()) hud->SetResetButtonVisibility(false);
    GameManager* gm = GameManager::Instance();
    // Read before OnLevelCompleted, so the report names the level just played even if that call
    // moves the number on. Without a manager it is level 0.
    int level = gm ? gm->levelNumber : 0;
    engine::Analytics::Instance().GameFinished(endLevelReason == EndLevelReasonEnum::Success, 0,
                                               "Level " + std::to_string(level) + " " + engine::EnumName(endLevelReason));
    if (gm && endLevelReason == EndLevelReasonEnum::Success) gm->OnLevelCompleted();
    Feedback::LevelEnded(endLevelReason);
    PlayAnimation();
}

void EndLevelState::LogicUpdate() {
    PlayerController* player = GameManager::Player();
    // A zero input still calls Move, so the player gets its movement step during the winning fall;
    // the other endings send none.
    if (endLevelReason == EndLevelReasonEnum::Success && player && player->playerState == PlayerStateEnum::FallingToWin)
        player->Move(engine::Vector2(0.0f));
}

void EndLevelState::Exit() {
    if (HUD* hud = HUD::Instance()) hud->SetStarsEnabled(false);
}

void EndLevelState::DisplayTapToContinue(bool confetti) {
    HUD* hud = HUD::Instance();
    if (!hud) return;
    if (confetti)
        hud->SetLevelCompletedPageVisible(true);
    else
        hud->SetTryAgainPageVisible(true);
}

void EndLevelState::ShowPage() { DisplayTapToContinue(endLevelReason == EndLevelReasonEnum::Success); }

void EndLevelState::StopFollowPlayer() {
    PlayerController* player = GameManager::Player();
    // Without a player the camera is left following as well.
    if (!player) return;
    player->FadeOut();
    player->SetAnimation(PlayerStateEnum::Idle);
    if (GameManager* gm = GameManager::Instance()) gm->StopFollowCamera();
}

// ShowPage reads `endLevelReason` again after the wait, so the reason must stay the same until the
// page is up. The player and HUD are looked up anew after each wait instead of being held across
// it.
engine::Task EndLevelState::PlayAnimation() {
    // The state lives as long as the game manager's states, which outlive every level.
    switch (endLevelReason) {
        case EndLevelReasonEnum::Success:
            if (GameManager* gm = GameManager::Instance()) gm->ChangeVirtualCamera(EndLevelReasonEnum::Success);
            co_await engine::Delay(2.0f);
            ShowPage();
            break;
        case EndLevelReasonEnum::BentFalling:
            co_await engine::Delay(0.1f);
            StopFollowPlayer();
            ShowPage();
            break;
        case EndLevelReasonEnum::MissingBentFalling:
            co_await engine::Delay(1.0f);
            StopFollowPlayer();
            ShowPage();
            break;
        case EndLevelReasonEnum::Obstacle:
            if (PlayerController* player = GameManager::Player()) player->SetAnimation(PlayerStateEnum::FallingBack);
            co_await engine::Delay(3.0f);
            StopFollowPlayer();
            ShowPage();
            break;
        case EndLevelReasonEnum::FallingHigh:
            if (PlayerController* player = GameManager::Player()) player->SetAnimation(PlayerStateEnum::FallingHigh);
            co_await engine::Delay(0.1f);
            StopFollowPlayer();
            ShowPage();
            break;
        // Reasons without a case of their own, None among them, get the try-again page with no
        // wait.
        default:
            ShowPage();
            break;
    }
}

}  // namespace Game::State
