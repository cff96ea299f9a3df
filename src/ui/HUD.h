#pragma once
// The screen overlay: reset button, progress bar, end pages, stars, background and hints.

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "game/LevelConfig.h"
#include "game/Singleton.h"

namespace engine {
class Button;
class Image;
class SceneObject;
}  // namespace engine
class ProgressBar;

/// Shows and hides the overlay's elements for the game flow (one instance, survives loads).
class HUD : public Singleton<HUD> {
public:
    void SetResetButtonVisibility(bool isVisible);
    void SetBackgroundImage(engine::Color color);
    void SetSliderVisibility(bool isVisible);
    void SetSliderColor(engine::Color color);
    void IncrementProgress(float percentage);
    void SetProgress(float percentage);
    void ResetProgress();
    void SetLevelCompletedPageVisible(bool isVisible);
    void SetTryAgainPageVisible(bool isVisible);
    void SetStarsPercentage(float percentage);
    void SetStarsEnabled(bool isEnabled);
    void ShowTutorial(TutorialStepEnum step);

    void OnCreate() override;
    void Reflect(engine::FieldVisitor& v) override;

private:
    /// Activates an element's object and tells the trace, by the HUD field's name.
    static void Show(engine::SceneObject* object, const char* field, bool visible);

    engine::Ref<engine::Button> resetButton;
    engine::Ref<ProgressBar> progressBar;
    engine::Ref<engine::SceneObject> levelCompletedPage;
    engine::Ref<engine::SceneObject> tryAgainPage;
    engine::Ref<engine::Image> backgroundImage;
    engine::Ref<engine::Image> stars;
    engine::Ref<engine::SceneObject> tutorialCut;
    engine::Ref<engine::SceneObject> tutorialSwipe;
    engine::Ref<engine::SceneObject> tutorialSelect;
};
