/*
 * Holds the hop and puzzle input states. Hop measures a drag each step and moves the player by its
 * sideways part plus a fixed forward part; puzzle only watches the button and moves nothing. Both
 * use the shared entry and exit steps.
 */
#include "game/state/HopState.h"

#include "engine/input/Input.h"
#include "game/GameManager.h"
#include "game/state/EndStepState.h"
#include "game/state/InputSteps.h"
#include "game/state/StateMachine.h"
#include "player/PlayerController.h"

namespace Game::State {

void HopState::Enter() {
    Reset();
    InputSteps::CommonEnter();
}

void HopState::Reset() {
    firstTouch = true;
    firstTouchPosition = engine::Vector2(0.0f);
    pointPosition = engine::Vector2(0.0f);
}

engine::Vector2 HopState::InputController() {
    InputSteps::DragOffset(firstTouch, firstTouchPosition, pointPosition, nullptr, [this] { Reset(); });
    // A drag of (3, 4) pixels is scaled to (0.6, 0.8) and returned as (0.6, 2). With the finger up
    // it is (0, 2), so the hop goes on straight ahead.
    return engine::Vector2(pointPosition.x, 2.0f);
}

void HopState::LogicUpdate() {
    engine::Vector2 v = InputController();
    if (PlayerController* player = GameManager::Player()) player->MoveHop(v);
}

void HopState::Exit() { InputSteps::CommonExit(); }

void PuzzleState::Enter() {
    firstTouch = true;
    InputSteps::CommonEnter();
}

engine::Vector2 PuzzleState::InputController() {
    if (!engine::Input::GetPointerButton(0)) firstTouch = true;
    return engine::Vector2(0.0f);
}

void PuzzleState::LogicUpdate() { InputController(); }

void PuzzleState::Exit() { InputSteps::CommonExit(); }

void PuzzleState::OnRelease() {
    if (GameManager* gm = GameManager::Instance()) stateMachine.ChangeState(*gm->EndStepState());
}

}  // namespace Game::State
