#include "ui/HUD.h"

#include "engine/core/Field.h"
#include "engine/core/Scene.h"
#include "engine/core/Trace.h"
#include "engine/render/Material.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "ui/ProgressBar.h"

CONTORT_COMPONENT(HUD);

void HUD::OnCreate() {
    Singleton<HUD>::OnCreate();
    engine::KeepAcrossSceneLoads(sceneObject());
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

void HUD::IncrementProgress(float percentage) {
    if (progressBar) progressBar->IncrementProgres(percentage);
}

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
    SetStarsEnabled(true);
    stars->material()->SetFloat("_Percentage", percentage);
}

void HUD::SetStarsEnabled(bool isEnabled) {
    if (!stars) return;
    stars->SetEnabled(isEnabled);
    engine::Trace::Hud("stars", isEnabled);
}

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
}
