/*
 * Carries the contortionist along a bent section and hands play on at its end. The player entering
 * the trigger advances the chain and starts DisablePlayer, which hides the runner, enables the
 * contortion and sets isPlay. From then on Update tilts the pole and moves the start marker
 * towards the end marker. On arrival BentGameplayDone starts the next section, or, in the last
 * bent section, the contortion is told to fall. HoldContortion registers this object for the
 * WhileFalling and Fall callbacks.
 */
#include "sections/BentGameplay.h"

#include "curves/ContortAlong.h"
#include "engine/async/Delay.h"
#include "engine/core/Field.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "game/GameManager.h"
#include "game/Tags.h"
#include "game/state/BentState.h"
#include "player/PlayerController.h"
#include "sections/BentMesh.h"
#include "sections/EndLevelGameplay.h"

#include <algorithm>

using Game::State::EndLevelReasonEnum;

void BentGameplay::OnCreate() {
    // World-space gap that EveryFrame adds back: marker at x 2 and contortionist at x 3 give 1, so
    // a marker at x 5 puts the contortionist at x 6.
    if (contortionist && startArrow) offset = contortionist->transform().position() - startArrow->position();
    HoldContortion();
}

void BentGameplay::HoldContortion() {
    if (spline) spline->SetFall(*this, *this);
}

// A next section, when there is one, decides alone; the current section is tested only at the end
// of the chain.
bool BentGameplay::CanFall() {
    GameplayBase* c = GameManager::CurrentGameplay();
    if (!c) return false;
    if (c->nextGameplay) return dynamic_cast<EndLevelGameplay*>(c->nextGameplay.get()) != nullptr;
    return dynamic_cast<EndLevelGameplay*>(c) != nullptr;
}

void BentGameplay::WhileFalling() {
    if (PlayerController* player = GameManager::Player()) player->Move(engine::Vector2(0.0f));
}

engine::Task BentGameplay::Fall(engine::Vector3 landing) {
    PlayerController* player = GameManager::Player();
    // The winning fall only waits here; it reports no end of level to the manager.
    if (CanFall()) {
        if (player) player->FadeIn(landing, PlayerStateEnum::FallingToWin);
        co_await engine::Delay(1.0f);
        co_return;
    }
    if (player) player->FadeIn(landing, PlayerStateEnum::FallingHigh);
    GameManager* gm = GameManager::Instance();
    // Remembered before the wait so that the comparison afterwards can tell a replay from the same
    // run.
    const int run = gm ? gm->LevelRun() : 0;
    co_await engine::Delay(1.0f);
    // A level replayed during the wait is not the level that fell.
    gm = GameManager::Instance();
    if (gm && gm->LevelRun() == run) gm->OnEndLevelPlayerHit(EndLevelReasonEnum::BentFalling);
}

void BentGameplay::OnTriggerEnter(engine::Collider& other) {
    if (!other.CompareTag(Tags::PlayerTag)) return;
    if (GameManager* gm = GameManager::Instance()) gm->NextGameplay();
    engine::StartRoutine(*this, DisablePlayer());
}

engine::Routine BentGameplay::DisablePlayer() {
    GameManager* gm = GameManager::Instance();
    PlayerController* player = GameManager::Player();
    if (gm) gm->StopFollowCamera();
    // Only the last bent section shows the collected share: a PoleLength of 0.5 halves the pole's
    // Y scale, while other sections use full scale.
    if (pole)
        pole->transform().SetLocalScale(IsLastBentGameplay() && player ? engine::Vector3(1.0f, player->PoleLength(), 1.0f)
                                                                         : engine::Vector3(1.0f));
    if (player) player->FadeOut();
    if (spline && gm && gm->bentMesh) spline->SetEnabled(gm->bentMesh->Mesh(), gm->bentMesh->Materials());
    if (gm && contortionist)
        gm->StartFollowCamera(&contortionist->transform(),
                              IsLastBentGameplay() ? EndLevelReasonEnum::BentEndLevel : EndLevelReasonEnum::BentGameplay);
    // Opens the gate that both TiltPole and the movement in EveryFrame wait for.
    isPlay = true;
    if (gm) gm->ChangeState(*gm->bentState());
    co_await engine::NextFrame{};
}

void BentGameplay::Update() {
    if (isPlay && !bentDone && spline && !spline->falling) TiltPole();
    EveryFrame();
}

void BentGameplay::TiltPole() {
    if (!pole || !spline) return;
    constexpr float halfSpan = ContortAlong::rateStart - ContortAlong::fallLeft;
    // Clamping keeps the lean within poleTilt: at half of halfSpan with a poleTilt of 30 the roll
    // is -15 degrees.
    float d = std::clamp(spline->BalanceOffset(), -halfSpan, halfSpan);
    // The right collision object sinks as the offset grows, so the pole's top leans right (−z roll).
    pole->transform().SetLocalRotation(engine::Math::Euler(0.0f, 0.0f, -poleTilt * d / halfSpan));
}

engine::Task BentGameplay::EveryFrame() {
    if (bentDone || !isPlay || (spline && spline->falling)) co_return;
    if (!startArrow || !endArrow) co_return;
    // MoveTowards does not overshoot, so the marker lands on the end marker and the distance test
    // below succeeds.
    startArrow->SetPosition(engine::Math::MoveTowards(startArrow->position(), endArrow->position(), speed * engine::Time::deltaTime));
    if (contortionist) contortionist->transform().SetPosition(startArrow->position() + offset);
    if (glm::distance(startArrow->position(), endArrow->position()) < 0.001f) {
        if (IsLastBentGameplay()) {
            // Set before the await: Update runs again while the fall is in progress, and this flag
            // stops it from starting a second one.
            bentDone = true;
            if (spline) co_await spline->FallDown();
        } else {
            BentGameplayDone();
        }
    }
}

void BentGameplay::BentGameplayDone() {
    bentDone = true;
    GameManager* gm = GameManager::Instance();
    if (gm) gm->StopFollowCamera();
    if (spline) spline->SetDisabled();
    if (gm) {
        // The chain must advance before CurrentGameplay is read, or this section would be started
        // again. The camera was released earlier because the next section's StartGameplay may
        // start following a new target.
        gm->NextGameplay();
        if (GameplayBase* next = GameManager::CurrentGameplay()) next->StartGameplay();
    }
    if (contortionist) contortionist->SetActive(false);
}

bool BentGameplay::IsLastBentGameplay() const {
    return nextGameplay && dynamic_cast<EndLevelGameplay*>(nextGameplay.get()) != nullptr;
}

void BentGameplay::SetRate(float rate) {
    if (spline) spline->SetRate(rate);
}

// Undoes a finished run: the contortionist hidden by BentGameplayDone is shown again and both
// moving objects return to their local origins.
void BentGameplay::ResetGameplay() {
    HoldContortion();
    isPlay = false;
    bentDone = false;
    speed = 2.5f;
    if (startArrow) startArrow->SetLocalPosition(engine::Vector3(0.0f));
    if (spline) {
        spline->Reset();
        spline->SetDisabled();
    }
    if (contortionist) {
        contortionist->SetActive(true);
        contortionist->transform().SetLocalPosition(engine::Vector3(0.0f));
    }
    if (pole) pole->transform().SetLocalRotation(engine::Math::Identity());
    // One sixth is a single part out of maxPoleParts (6), matching the player's starting count of
    // 1.
    if (IsLastBentGameplay() && pole) pole->transform().SetLocalScale(engine::Vector3(1.0f, 0.16666667f, 1.0f));
}

void BentGameplay::Reflect(engine::FieldVisitor& v) {
    GameplayBase::Reflect(v);
    v("pole", pole);
    v("contortionist", contortionist);
    v("spline", spline);
    v("startArrow", startArrow);
    v("endArrow", endArrow);
    v("poleTilt", poleTilt);
}
