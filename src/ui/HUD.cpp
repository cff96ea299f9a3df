/*
 * Drives the overlay from game state. ShowLevel must run first for a level: it resets the counters
 * and measures the distance that UpdateProgress later divides by. From then on LateUpdate polls
 * the current section each frame and feeds the progress bar and the balance meter, while the
 * setters act at once when called. Elements that are not assigned are skipped, and changes of
 * visibility or text also go to the trace.
 */
#include "ui/HUD.h"

#include "curves/ContortAlong.h"
#include "engine/async/Routine.h"
#include "engine/core/Field.h"
#include "engine/core/Scene.h"
#include "engine/core/Trace.h"
#include "engine/core/Transform.h"
#include "engine/render/Material.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/GameManager.h"
#include "player/PlayerController.h"
#include "sections/BentGameplay.h"
#include "sections/EndLevelGameplay.h"
#include "sections/EndLevelSection.h"
#include "ui/BalanceMeter.h"
#include "ui/Confetti.h"
#include "ui/Feedback.h"
#include "ui/ProgressBar.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

void HUD::OnCreate() {
    Singleton<HUD>::OnCreate();
    engine::KeepAcrossSceneLoads(sceneObject());
    // Only the HUD that is the current instance hooks the button clicks, and OnDestroy removes the
    // hook under the same test, so a second HUD going away cannot silence the first.
    if (Instance() == this) engine::Button::SetClickObserver([](engine::Button&) { Feedback::ButtonPressed(); });
}

void HUD::OnDestroy() {
    if (Instance() == this) engine::Button::SetClickObserver(nullptr);
    Singleton<HUD>::OnDestroy();
}

void HUD::SetLabel(engine::Text* label, const char* field, const std::string& text) {
    if (!label) return;
    label->text = text;
    engine::Trace::Write({{"type", "hud"}, {"element", field}, {"text", text}});
}

void HUD::ShowLevel(int levelNumber) {
    // Levels are numbered from 0 in code, so level 0 reads "Level 1".
    SetLabel(levelLabel.get(), "levelLabel", "Level " + std::to_string(levelNumber + 1));
    diamonds_ = 0;
    SetLabel(diamondLabel.get(), "diamondLabel", "0");
    progress_ = 0.0f;
    // No real tenth is -1, so the first UpdateProgress with a distance and a player writes to the
    // trace even at 0.
    progressTenths_ = -1;
    hasProgress_ = false;
    GameManager* gm = GameManager::Instance();
    PlayerController* player = GameManager::Player();
    if (gm && player) {
        // The distance ends where the last bent section drops the player onto the end zones, or,
        // without one, at the nearest zone (a run-out zone may lie under the whole last section).
        float end = std::numeric_limits<float>::infinity(), drop = end;
        for (auto& section : gm->gameplay) {
            if (auto* bent = dynamic_cast<BentGameplay*>(section.get()); bent && bent->IsLastBentGameplay() && bent->endArrow)
                drop = std::min(drop, bent->endArrow->position().z);
            if (!section || !dynamic_cast<EndLevelGameplay*>(section.get())) continue;
            for (EndLevelSection* zone : section->GetComponentsInChildren<EndLevelSection>(true))
                end = std::min(end, zone->transform().position().z);
        }
        // A drop point wins over the zones, even when a zone begins before it.
        if (std::isfinite(drop)) end = drop;
        progressStart_ = player->transform().position().z;
        progressEnd_ = end;
        // Infinity means neither a drop nor a zone was found. Requiring end > start also keeps the
        // divisor in UpdateProgress above zero.
        hasProgress_ = std::isfinite(end) && end > progressStart_;
    }
    SetSliderVisibility(hasProgress_);
    UpdateProgress();
}

void HUD::CompleteProgress() {
    if (!hasProgress_) return;
    // UpdateProgress never lowers progress_, so the 1 set here holds wherever the player stands,
    // until the next ShowLevel.
    progress_ = 1.0f;
    UpdateProgress();
}

void HUD::AddDiamond() {
    ++diamonds_;
    SetLabel(diamondLabel.get(), "diamondLabel", std::to_string(diamonds_));
}

void HUD::FireConfetti(engine::Vector3 at) {
    if (!confetti) return;
    confetti->transform().SetPosition(at + engine::Vector3(0.0f, 1.5f, 0.0f));
    // The routine is started on the HUD, not on the confetti component. It lasts 2 seconds, and
    // the empty callback means nothing waits for its end.
    engine::StartRoutine(*this, confetti->FireConfetti(2.0f, [] {}));
}

void HUD::LateUpdate() {
    UpdateProgress();
    UpdateBalanceMeter();
}

void HUD::UpdateProgress() {
    if (!hasProgress_) return;
    PlayerController* player = GameManager::Player();
    if (!player) return;
    // In a bent section the runner stands hidden where it left off; the contortionist goes on.
    float z = player->transform().position().z;
    auto* bent = dynamic_cast<BentGameplay*>(GameManager::CurrentGameplay());
    if (bent && bent->isPlay && bent->contortionist && bent->contortionist->activeInHierarchy())
        z = bent->contortionist->transform().position().z;
    // With a start of 10 and an end of 110, a z of 35 gives 0.25. Positions outside the distance
    // clamp to 0 or 1.
    float share = std::clamp((z - progressStart_) / (progressEnd_ - progressStart_), 0.0f, 1.0f);
    // Keeps the furthest share reached, so stepping back or switching between runner and
    // contortionist does not shrink the bar.
    progress_ = std::max(progress_, share);
    IncrementProgress(progress_);
    // The small addition absorbs float rounding: a share of 0.699995 gives 6.99995, which still
    // counts as tenth 7. The trace is then written once per tenth instead of every frame.
    int tenths = static_cast<int>(std::floor(progress_ * 10.0f + 1e-4f));
    if (tenths != progressTenths_) {
        progressTenths_ = tenths;
        engine::Trace::Write({{"type", "hud"}, {"element", "progressBar"}, {"value", tenths / 10.0}});
    }
}

void HUD::UpdateBalanceMeter() {
    if (!balanceMeter) return;
    auto* bent = dynamic_cast<BentGameplay*>(GameManager::CurrentGameplay());
    // Null unless a bent section is in play and not yet done, so the meter goes away with the
    // section.
    ContortAlong* contortion = bent && bent->isPlay && !bent->bentDone ? bent->spline.get() : nullptr;
    bool shown = contortion && contortion->contortAlongEnabled && !contortion->falling;
    // The object's own state is compared too, so the meter is corrected if it starts out active or
    // is switched elsewhere. Without a difference nothing is written to the trace.
    if (shown != balanceShown_ || shown != balanceMeter->sceneObject().activeSelf()) {
        balanceShown_ = shown;
        Show(&balanceMeter->sceneObject(), "balanceMeter", shown);
    }
    // shown can be true only with a non-null contortion, so no further check is needed.
    if (shown) balanceMeter->Show(contortion->BalanceOffset());
}

void HUD::Show(engine::SceneObject* object, const char* field, bool visible) {
    if (!object) return;
    object->SetActive(visible);
    engine::Trace::Hud(field, visible);
}

void HUD::SetResetButtonVisibility(bool isVisible) {
    Show(resetButton ? &resetButton->sceneObject() : nullptr, "resetButton", isVisible);
}

void HUD::SetBackgroundImage(engine::Color color) {
    if (backgroundImage) backgroundImage->color = color;
}

void HUD::SetSliderVisibility(bool isVisible) {
    Show(progressBar ? &progressBar->sceneObject() : nullptr, "progressBar", isVisible);
}

void HUD::SetSliderColor(engine::Color color) {
    if (progressBar) progressBar->SetColor(color);
}

// Despite the name, nothing is added: the value replaces the bar's target, and the bar fills
// towards it over the next frames.
void HUD::IncrementProgress(float percentage) {
    if (progressBar) progressBar->IncrementProgres(percentage);
}

// Moves the slider at once and leaves the bar's target as it was.
void HUD::SetProgress(float percentage) {
    if (progressBar) progressBar->SetProgres(percentage);
}

void HUD::ResetProgress() {
    if (progressBar) progressBar->Reset();
}

void HUD::SetLevelCompletedPageVisible(bool isVisible) {
    Show(levelCompletedPage.get(), "levelCompletedPage", isVisible);
}

void HUD::SetTryAgainPageVisible(bool isVisible) { Show(tryAgainPage.get(), "tryAgainPage", isVisible); }

void HUD::SetStarsPercentage(float percentage) {
    if (!stars) return;
    // Enabled before the fill is set, so a caller needs no separate SetStarsEnabled(true).
    SetStarsEnabled(true);
    stars->material()->SetFloat("_Percentage", percentage);
}

void HUD::SetStarsEnabled(bool isEnabled) {
    if (!stars) return;
    stars->SetEnabled(isEnabled);
    engine::Trace::Hud("stars", isEnabled);
}

// All three hints are set on each call, so at most one is visible, and a step that matches none of
// them hides them all.
void HUD::ShowTutorial(TutorialStepEnum step) {
    Show(tutorialSelect.get(), "tutorialSelect", step == TutorialStepEnum::Select);
    Show(tutorialSwipe.get(), "tutorialSwipe", step == TutorialStepEnum::Swipe);
    Show(tutorialCut.get(), "tutorialCut", step == TutorialStepEnum::Cut);
}

void HUD::Reflect(engine::FieldVisitor& v) {
    v("resetButton", resetButton);
    v("progressBar", progressBar);
    v("levelCompletedPage", levelCompletedPage);
    v("tryAgainPage", tryAgainPage);
    v("backgroundImage", backgroundImage);
    v("stars", stars);
    v("tutorialCut", tutorialCut);
    v("tutorialSwipe", tutorialSwipe);
    v("tutorialSelect", tutorialSelect);
    v("levelLabel", levelLabel);
    v("diamondLabel", diamondLabel);
    v("balanceMeter", balanceMeter);
    v("confetti", confetti);
}
