/*
 * Plays the running animation at the start of each press and steers nothing. Each logic update
 * polls the pointer, and firstTouch lets one press set the animation once, however long it is
 * held. Entry resets that flag first, then runs the entry steps shared through InputSteps; release
 * hands over to the end-step state.
 */
#include "game/state/SwitchRunnerState.h"

#include "engine/input/Input.h"
#include "game/GameManager.h"
#include "game/state/EndStepState.h"
#include "game/state/InputSteps.h"
#include "game/state/StateMachine.h"
#include "player/PlayerController.h"
#include "sections/RunGameplay.h"

namespace Game::State {

void SwitchRunnerState::Enter() {
    Reset();
    InputSteps::CommonEnter();
}

void SwitchRunnerState::Reset() {
    firstTouch = true;
    auto* run = dynamic_cast<RunGameplay*>(GameManager::CurrentGameplay());
    // A run already under way gets its animation now, and a press held across the entry does not
    // set it again.
    if (run && run->startRunning) {
        if (PlayerController* player = GameManager::Player()) player->SetAnimation(PlayerStateEnum::Running);
        firstTouch = false;
    }
}

engine::Vector2 SwitchRunnerState::InputController() {
    PlayerController* player = GameManager::Player();
    if (!player) return engine::Vector2(0.0f);
    bool held = engine::Input::GetPointerButton(0);
    if (held && firstTouch) {
        player->SetAnimation(PlayerStateEnum::Running);
        firstTouch = false;
    }
    // Letting go re-arms the flag, so the next press counts as a first touch.
    if (!held) firstTouch = true;
    return engine::Vector2(0.0f);
}

void SwitchRunnerState::LogicUpdate() {
    if (GameManager::Player()) InputController();
}

void SwitchRunnerState::Exit() { InputSteps::CommonExit(); }

void SwitchRunnerState::OnRelease() {
    if (GameManager* gm = GameManager::Instance()) stateMachine.ChangeState(*gm->EndStepState());
}

}  // namespace Game::State
