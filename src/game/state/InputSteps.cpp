/*
 * Carries out the entry, exit and drag steps for the input states. The drag keeps no state of its
 * own: the caller owns the three variables and passes the same ones each frame.
 */
#include "game/state/InputSteps.h"

#include "engine/input/Input.h"
#include "game/GameManager.h"
#include "ui/HUD.h"

namespace Game::State {

void InputSteps::CommonEnter() {
    if (HUD* hud = HUD::Instance()) hud->SetResetButtonVisibility(true);
    GameManager* gm = GameManager::Instance();
    if (gm && !gm->tutorialWasDisplayed())
        if (HUD* hud = HUD::Instance()) hud->ShowTutorial(TutorialStepEnum::Swipe);
}

void InputSteps::CommonExit() {
    GameManager* gm = GameManager::Instance();
    if (!gm || gm->tutorialWasDisplayed()) return;
    if (HUD* hud = HUD::Instance()) hud->ShowTutorial(TutorialStepEnum::None);
    gm->SetTutorialWasDisplayed(true);
}

void InputSteps::DragOffset(bool& firstTouch, engine::Vector2& firstTouchPosition, engine::Vector2& pointPosition,
                            const std::function<void()>& onPressStart, const std::function<void()>& onRelease) {
    engine::Vector2 p = engine::Input::pointerPosition();
    if (engine::Input::GetPointerButton(0)) {
        if (firstTouch) {
            if (onPressStart) onPressStart();
            firstTouchPosition = p;
            firstTouch = false;
        }
        pointPosition = p - firstTouchPosition;
        float len = glm::length(pointPosition);
        // A press at (100, 200) moved to (103, 204) gives (3, 4), scaled to (0.6, 0.8). Shorter
        // offsets stay as they are, which also avoids dividing by zero.
        if (len > 1.0f) pointPosition /= len;
    } else if (onRelease) {
        // Nothing is cleared here: the callback has to set `firstTouch` again, or the next press
        // is measured from the old point.
        onRelease();
    }
}

}  // namespace Game::State
