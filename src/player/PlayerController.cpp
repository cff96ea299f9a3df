/*
 * Runs the player character: movement, animation flags, collisions, attached items, hiding and
 * showing. The field playerState ties these together: SetAnimation sets the animator's flags and
 * records the state, Move uses it to choose gravity and detect a fall, and OnControllerHit uses it
 * to decide whether a touch ends the level. FadeOut returns the character to its start pose and
 * makes it inactive; FadeIn places it, wakes it and starts the camera. A high fall is reported to
 * the game manager after a delay and is tied to the level run in which it began.
 */
#include "player/PlayerController.h"

#include "engine/anim/Animator.h"
#include "engine/async/Task.h"
#include "engine/core/Field.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/ControllerColliderHit.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "game/GameManager.h"
#include "game/Tags.h"
#include "game/state/EndLevelState.h"
#include "items/GoodItem.h"
#include "sections/BentGameplay.h"
#include "sections/EndLevelSection.h"

using Game::State::EndLevelReasonEnum;

void PlayerController::OnCreate() {
    // The start pose is read first, because FadeOut below moves the transform back to it.
    startPosition = transform().position();
    startRotation = transform().rotation();
    characterController = engine::Ref<engine::CharacterController>(GetComponent<engine::CharacterController>());
    animator = engine::Ref<engine::Animator>(GetComponent<engine::Animator>());
    auto renderers = GetComponentsInChildren<engine::SkinnedMeshRenderer>(true);
    if (renderers.empty()) {
        engine::Log::Info("PlayerController: \"" + name() + "\" has no skinned mesh renderer; it stays visible and inactive");
        return;
    }
    skinnedRenderer = engine::Ref<engine::SkinnedMeshRenderer>(renderers.front());
    attachedItems.clear();
    FadeOut();
    characterIsActive = false;
}

float PlayerController::PoleLength() const {
    float n = numOfPoleCollected;
    // Clamps the count to 1..6 before dividing: 0 collected counts as 1 part, 4 as 4 and 9 as 6,
    // so the pole never has zero length.
    float parts = n > 6.0f ? 6.0f : (n > 0.0f ? n : 1.0f);
    return parts / maxPoleParts;
}

void PlayerController::PlayAnimation(const std::string& animationName) {
    if (animator) animator->Play(animationName, 0, 0.0f);
}

void PlayerController::SetBool(const char* parameter, bool value) {
    if (animator) animator->SetBool(parameter, value);
}

void PlayerController::SetPlayerState(PlayerStateEnum state) {
    // The state is stored on every call, but only a real change reaches the trace, which keeps
    // repeated calls from filling it.
    bool changed = state != playerState;
    playerState = state;
    if (changed) engine::Trace::Player(engine::EnumName(state));
}

// Sets the animator flags for the state and then records it, even when there is no animator. A
// state without a case of its own, such as None, leaves the flags untouched.
void PlayerController::SetAnimation(PlayerStateEnum state) {
    switch (state) {
        case PlayerStateEnum::Idle:
            SetBool(Tags::AnimationStateRunning, false);
            SetBool(Tags::AnimationStateDancing, false);
            SetBool(Tags::AnimationStateFallingHigh, false);
            SetBool(Tags::AnimationStateFallingBack, false);
            SetBool(Tags::AnimationStateIdle, true);
            break;
        case PlayerStateEnum::Running:
            SetBool(Tags::AnimationStateIdle, false);
            SetBool(Tags::AnimationStateRunning, true);
            break;
        // Both falls look the same to the animator but stay distinct in playerState, where only
        // FallingToWin can lead to a win on landing.
        case PlayerStateEnum::FallingToWin:
        case PlayerStateEnum::FallingHigh:
            SetBool(Tags::AnimationStateRunning, false);
            SetBool(Tags::AnimationStateFallingHigh, true);
            break;
        case PlayerStateEnum::FallingBack:
            SetBool(Tags::AnimationStateRunning, false);
            SetBool(Tags::AnimationStateDancing, false);
            SetBool(Tags::AnimationStateFallingHigh, false);
            SetBool(Tags::AnimationStateIdle, false);
            SetBool(Tags::AnimationStateFallingBack, true);
            break;
        case PlayerStateEnum::Dancing:
            SetBool(Tags::AnimationStateDancing, true);
            SetBool(Tags::AnimationStateFallingHigh, false);
            break;
        default:
            break;
    }
    SetPlayerState(state);
}

void PlayerController::Move(engine::Vector2 direction) {
    engine::CharacterController* cc = characterController.get();
    if (!cc) return;
    float vy = cc->velocity().y;
    // Fires once per fall: SetAnimation changes the state from Running, so the next call with the
    // same speed goes past this branch.
    if (vy < -5.0f && playerState == PlayerStateEnum::Running) {
        SetAnimation(PlayerStateEnum::FallingHigh);
        GameplayBase* section = GameManager::CurrentGameplay();
        engine::Log::Info("verticalSpeed===========>" + engine::Math::FloatText(vy));
        engine::Log::Info("Gameplay===========>" +
                          (section ? section->typeName() + " " + std::to_string(section->gameplayId) + " (" + section->name() + ")"
                                   : std::string("none")));
        engine::Log::Info(std::string("Grounded===========>") + (cc->isGrounded() ? "True" : "False"));
        FallingHigh();
        return;
    }
    bool grounded = cc->isGrounded();
    // Standing still on the ground needs no move. The two falling states are let through, so that
    // a fall goes on to the movement code even without steering.
    if (engine::Math::Equal(direction, engine::Vector2(0.0f)) && grounded && playerState != PlayerStateEnum::FallingToWin &&
        playerState != PlayerStateEnum::FallingHigh)
        return;
    if (!characterIsActive) return;
    // FallingToWin keeps its downward pull even on the ground, while other states have none there.
    float g = playerState == PlayerStateEnum::FallingToWin ? 9.8f : (grounded ? 0.0f : 9.8f);
    // Steering counts only on the ground; in the air the last horizontal direction is kept. This
    // also resets the vertical speed to 0 on each grounded call.
    if (grounded) moveDirection = engine::Vector3(direction.x, 0.0f, direction.y) * speed;
    // Gravity builds up over airborne calls: with a frame time of 0.02 s each call subtracts
    // 0.196, so five calls from rest give -0.98. The next line multiplies by the frame time again
    // to turn speed into distance.
    moveDirection.y -= g * engine::Time::deltaTime;
    cc->Move(moveDirection * engine::Time::deltaTime);
}

void PlayerController::MoveHop(engine::Vector2 direction) {
    if (!characterController) return;
    float dt = engine::Time::deltaTime;
    // The y of the direction moves along world z. With a direction of (1, 0.5), a frame time of
    // 0.02 and a speedHop of 10 the step is 0.2 in x and 0.1 in z, without gravity.
    characterController->Move(engine::Vector3(0, 0, 1) * direction.y * dt * speedHop +
                              engine::Vector3(1, 0, 0) * direction.x * dt * speedHop);
}

engine::Task PlayerController::FallingHigh() {
    // The component may be destroyed during the wait, so it is reached through a reference that is
    // tested afterwards.
    engine::Ref<PlayerController> self(this);
    GameManager* gm = GameManager::Instance();
    const int run = gm ? gm->LevelRun() : 0;
    fallReportRun_ = run;
    co_await engine::Delay(1.0f);
    // Cleared only if it still holds this run's number; a fall in a later run may have stored its
    // own in the meantime.
    if (self && self->fallReportRun_ == run) self->fallReportRun_ = -1;
    // A level left during the wait (Reset tapped mid-fall) is over: its report must not end the next.
    gm = GameManager::Instance();
    if (gm && gm->LevelRun() == run) gm->OnEndLevelPlayerHit(EndLevelReasonEnum::FallingHigh);
}

bool PlayerController::IsFallingFreely() const {
    const engine::CharacterController* cc = characterController.get();
    if (!characterIsActive || !cc || !cc->enabled() || cc->isGrounded() || cc->velocity().y >= 0.0f) return false;
    GameManager* gm = GameManager::Instance();
    // A fall whose report is pending for the current run does not count as free. A number left
    // from an earlier run does not match, so with 3 stored and run 4 in progress the answer is
    // true.
    return !(gm && fallReportRun_ == gm->LevelRun());
}

void PlayerController::OnControllerHit(const engine::ControllerColliderHit& hit) {
    if (!characterIsActive || !hit.sceneObject) return;
    engine::SceneObject& other = *hit.sceneObject;
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    if (playerState == PlayerStateEnum::Running && other.CompareTag(Tags::WallObstacleTag))
        gm->OnEndLevelPlayerHit(EndLevelReasonEnum::Obstacle);
    if (other.CompareTag(Tags::DiamondTag)) {
        gm->OnPlayerCollectItem(other, Tags::DiamondTag);
        return;
    }
    // A win needs the winning fall, a name that begins with "Section" and an EndLevelSection on
    // the object. Switching to Dancing below keeps further contacts from triggering it again.
    if (playerState == PlayerStateEnum::FallingToWin && other.name.rfind("Section", 0) == 0 &&
        other.GetComponent<EndLevelSection>()) {
        SetAnimation(PlayerStateEnum::Dancing);
        if (auto* bent = dynamic_cast<BentGameplay*>(GameManager::CurrentGameplay())) bent->BentGameplayDone();
        // The reason is set before the state change, so it is already in place when the end state
        // takes over.
        gm->EndLevelState()->endLevelReason = EndLevelReasonEnum::Success;
        gm->ChangeState(*gm->EndLevelState());
    }
}

void PlayerController::AttachItem(GoodItem& item, const std::string& boneName, engine::Vector3 attachPosition,
                                  engine::Vector3 attachRotation) {
    if (!skinnedRenderer) return;
    engine::Transform* point = nullptr;
    for (auto& bone : skinnedRenderer->bones) {
        if (!bone) continue;
        if (bone->sceneObject().name == boneName) return;
        // Attachment points are looked for among the direct children of each bone; deeper
        // descendants are not searched.
        for (int i = 0; i < bone->childCount(); ++i) {
            engine::Transform* child = bone->GetChild(i);
            if (child->sceneObject().name == boneName) {
                point = child;
                break;
            }
        }
        if (point) break;
    }
    if (!point) return;
    engine::SceneObject& obj = item.sceneObject();
    // Listed so that FadeOut and FadeIn can hide and show the item along with the character.
    attachedItems.emplace_back(&obj);
    obj.SetActive(true);
    // The parent comes first, because the position and rotation that follow are relative to it.
    obj.transform().SetParent(point);
    obj.transform().SetLocalPosition(attachPosition);
    obj.transform().SetLocalEulerAngles(attachRotation);
}

void PlayerController::FadeOut() {
    // Resetting to None makes the next FadeIn see a different state and set the animator flags
    // again, even if it asks for the state held before.
    SetPlayerState(PlayerStateEnum::None);
    if (skinnedRenderer) skinnedRenderer->SetEnabled(false);
    characterIsActive = false;
    transform().SetPosition(startPosition);
    transform().SetRotation(startRotation);
    for (auto& item : attachedItems)
        if (item) item->SetActive(false);
}

void PlayerController::FadeIn(engine::Vector3 pos, PlayerStateEnum newPlayerState) {
    engine::CharacterController* cc = characterController.get();
    if (cc) cc->SimpleMove(engine::Vector3(0.0f));
    // A teleport starts at rest: the velocity of the run before the fade-out (a sideways steer
    // into a bent section, say) must not carry the character off the place it appears at.
    moveDirection = engine::Vector3(0.0f);
    if (newPlayerState != playerState) SetAnimation(newPlayerState);
    // Off only while the position is written. It has to be on again afterwards, since
    // IsFallingFreely answers false for a disabled controller.
    if (cc) cc->SetEnabled(false);
    if (cc)
        cc->transform().SetPosition(pos);
    else
        transform().SetPosition(pos);
    if (cc) cc->SetEnabled(true);
    if (skinnedRenderer) skinnedRenderer->SetEnabled(true);
    characterIsActive = true;
    for (auto& item : attachedItems)
        if (item) item->SetActive(true);
    // Comes last, so the character already stands at its new place when the camera is told to
    // follow it.
    if (GameManager* gm = GameManager::Instance())
        gm->StartFollowCamera(cc ? &cc->transform() : &transform(), EndLevelReasonEnum::Runner);
}

void PlayerController::Reflect(engine::FieldVisitor& v) {
    v("speedHop", speedHop);
    v("numOfPoleCollected", numOfPoleCollected);
    v("speed", speed);
}
