/*
 * Each logic step measures the drag, keeps its sideways part and passes it as a rate to the
 * current gameplay, provided that is a bent section. Entering clears the drag left by an earlier
 * visit.
 */
#include "game/state/BentState.h"

#include "game/GameManager.h"
#include "game/state/EndStepState.h"
#include "game/state/InputSteps.h"
#include "game/state/StateMachine.h"
#include "sections/BentGameplay.h"

namespace Game::State {

void BentState::Enter() {
    Reset();
    InputSteps::CommonEnter();
}

void BentState::Reset() {
    firstTouch = true;
    firstTouchPosition = engine::Vector2(0.0f);
    pointPosition = engine::Vector2(0.0f);
}

engine::Vector2 BentState::InputController() {
    // Reset runs in every frame without the button, so lifting the finger brings the rate back to
    // 0.
    InputSteps::DragOffset(firstTouch, firstTouchPosition, pointPosition, nullptr, [this] { Reset(); });
    return engine::Vector2(pointPosition.x, 0.0f);
}

void BentState::LogicUpdate() {
    engine::Vector2 v = InputController();
    if (auto* bent = dynamic_cast<BentGameplay*>(GameManager::CurrentGameplay())) bent->SetRate(v.x);
}

void BentState::Exit() { InputSteps::CommonExit(); }

void BentState::OnRelease() {
    if (GameManager* gm = GameManager::Instance()) stateMachine.ChangeState(*gm->EndStepState());
}

}  // namespace Game::State
