/*
 * Walks the player with a drag: each logic step turns the pointer into an offset of length 1 at
 * most and passes both axes to Move. Pressing starts the running animation, letting go returns to
 * idle, and so do entering and leaving the state.
 */
#include "game/state/HideNSeekState.h"

#include "engine/input/Input.h"
#include "game/GameManager.h"
#include "game/state/EndStepState.h"
#include "game/state/InputSteps.h"
#include "game/state/StateMachine.h"
#include "player/PlayerController.h"
#include "ui/HUD.h"

namespace Game::State {

void HideNSeekState::Enter() {
    Reset();
    if (HUD* hud = HUD::Instance()) hud->SetResetButtonVisibility(true);
    if (PlayerController* player = GameManager::Player()) player->SetAnimation(PlayerStateEnum::Idle);
    GameManager* gm = GameManager::Instance();
    if (gm && !gm->tutorialWasDisplayed())
        if (HUD* hud = HUD::Instance()) hud->ShowTutorial(TutorialStepEnum::Swipe);
}

void HideNSeekState::Reset() {
    firstTouch = true;
    firstTouchPosition = engine::Vector2(0.0f);
    pointPosition = engine::Vector2(0.0f);
}

engine::Vector2 HideNSeekState::InputController() {
    InputSteps::DragOffset(
        firstTouch, firstTouchPosition, pointPosition,
        [] {
            if (PlayerController* player = GameManager::Player()) player->SetAnimation(PlayerStateEnum::Running);
        },
        [this] {
            // This callback runs in every frame without the button, so the check narrows it to the
            // frame of the release. Without it the idle animation would be set again in each frame
            // of rest.
            if (!engine::Input::GetPointerButtonUp(0)) return;
            Reset();
            if (PlayerController* player = GameManager::Player()) player->SetAnimation(PlayerStateEnum::Idle);
        });
    return pointPosition;
}

void HideNSeekState::LogicUpdate() {
    PlayerController* player = GameManager::Player();
    // The drag is not read without a player, so a press is first noticed once there is one.
    if (!player) return;
    engine::Vector2 v = InputController();
    player->Move(v);
}

void HideNSeekState::Exit() {
    // The state can be left in mid-drag, when no release has stopped the running animation.
    if (PlayerController* player = GameManager::Player()) player->SetAnimation(PlayerStateEnum::Idle);
    InputSteps::CommonExit();
}

void HideNSeekState::OnRelease() {
    if (GameManager* gm = GameManager::Instance()) stateMachine.ChangeState(*gm->EndStepState());
}

}  // namespace Game::State
