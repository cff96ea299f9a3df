/*
 * Steers the runner with an on-screen joystick that appears where the finger lands. Touch phases
 * place the knob and centre and set `direction`; the end of each logic step turns that into a Move
 * with a steady forward part once running has started. Entry takes the running flag from the
 * current run section, and exit clears the steering.
 */
#include "game/state/RunnerState.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Trace.h"
#include "engine/input/Input.h"
#include "engine/ui/RectTransform.h"
#include "game/GameManager.h"
#include "game/state/EndStepState.h"
#include "game/state/InputSteps.h"
#include "game/state/StateMachine.h"
#include "player/PlayerController.h"
#include "sections/RunGameplay.h"

namespace Game::State {

void RunnerState::Enter() {
    Reset();
    InputSteps::CommonEnter();
    if (knob && center) knob->SetPosition(center->position());
}

void RunnerState::Reset() {
    // When the current gameplay is not a run section, `startRunning` keeps its earlier value.
    if (auto* run = dynamic_cast<RunGameplay*>(GameManager::CurrentGameplay())) {
        startRunning = run->startRunning;
        if (startRunning)
            if (PlayerController* player = GameManager::Player()) player->SetAnimation(PlayerStateEnum::Running);
    }
}

void RunnerState::ShowHide(bool state) {
    if (center) center->sceneObject().SetActive(state);
    if (knob) knob->sceneObject().SetActive(state);
    engine::Trace::Hud("joystick", state);
}

void RunnerState::OnRelease() {
    if (GameManager* gm = GameManager::Instance()) stateMachine.ChangeState(*gm->EndStepState());
}

void RunnerState::LogicUpdate() {
    using engine::Vector3;
    engine::Vector2 p = engine::Input::pointerPosition();
    PlayerController* player = GameManager::Player();
    // With no touch, or with two or more, the joystick and `direction` stay as they were.
    if (engine::Input::touchCount() == 1 && knob && center) {
        engine::Touch touch = engine::Input::GetTouch(0);
        switch (touch.phase) {
            case engine::TouchPhase::Began:
                ShowHide(true);
                if (player) player->SetAnimation(PlayerStateEnum::Running);
                // Nothing in this step sets it back to false, so the first touch starts the run
                // and lifting the finger only ends the steering.
                startRunning = true;
                knob->SetPosition(Vector3(p, 0.0f));
                center->SetPosition(Vector3(p, 0.0f));
                break;
            case engine::TouchPhase::Ended:
                ShowHide(false);
                direction = engine::Vector2(0.0f);
                break;
            case engine::TouchPhase::Moved:
            case engine::TouchPhase::Stationary: {
                knob->SetPosition(Vector3(p, 0.0f));
                Vector3 c = center->position();
                Vector3 d = knob->position() - c;
                // `range` is the reach of the knob as a share of the centre's width: a width of
                // 200 and a range of 0.5 allow 100.
                float r = center->rect().width * range;
                d = engine::Math::ClampMagnitude(d, r);
                knob->SetPosition(c + d);
                Vector3 f(touch.position.x, touch.position.y, 0.0f);
                // The centre is dragged along by whatever the clamp cut off. With a reach of 100
                // and the finger 150 to the right, the knob stops at 100 and the centre moves by
                // the remaining 50, so turning back takes effect sooner.
                if (!engine::Math::Equal(knob->position(), f)) center->SetPosition(center->position() + (f - knob->position()));
                // Normalising drops the distance, so a small push steers as hard as a full one.
                Vector3 dir = engine::Math::Normalize(knob->position() - center->position());
                direction = engine::Vector2(dir.x, dir.y);
                break;
            }
            default:
                break;
        }
    }
    // Sent in every step with a player, touched or not, so a held direction keeps steering between
    // touch events.
    if (player) player->Move(engine::Vector2(kSteerShare * direction.x, startRunning ? 1.0f : 0.0f));
}

void RunnerState::Exit() {
    // The steering belongs to this visit of the state: kept, it would steer the runner of the next
    // run section (or the next level) before any finger touches it.
    direction = engine::Vector2(0.0f);
    // A finger lifted in another state never reaches the touch-up rule here, so the joystick
    // would stay on screen over the bent sections and the end pages.
    ShowHide(false);
    InputSteps::CommonExit();
}

}  // namespace Game::State
