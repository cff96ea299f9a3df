#pragma once
// The screen overlay: reset button, progress bar, end pages, stars, background and hints.

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "game/LevelConfig.h"
#include "game/Singleton.h"

#include <string>

namespace engine {
class Button;
class Image;
class SceneObject;
class Text;
}  // namespace engine
class BalanceMeter;
class Confetti;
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

    /// A level starts: "Level N" (N counted from 1), the diamond count back to 0, and the
    /// progress bar over the distance from the player to where the level's end zones begin
    /// (hidden when the level has none).
    void ShowLevel(int levelNumber);
    /// The level is won: the progress bar fills, wherever on the end zones the player landed.
    void CompleteProgress();
    /// One more diamond on the counter.
    void AddDiamond();
    int diamonds() const { return diamonds_; }  ///< Diamonds counted in this level.
    /// Share of the level's distance covered (0..1), as the progress bar is filling towards.
    float progress() const { return progress_; }
    /// Fires the confetti at world position `at` (the confetti object is moved there).
    void FireConfetti(engine::Vector3 at);

    void OnCreate() override;
    void OnDestroy() override;
    void LateUpdate() override;
    void Reflect(engine::FieldVisitor& v) override;

private:
    /// Activates an element's object and tells the trace, by the HUD field's name.
    static void Show(engine::SceneObject* object, const char* field, bool visible);
    /// Sets a label's text and tells the trace, by the HUD field's name.
    static void SetLabel(engine::Text* label, const char* field, const std::string& text);
    void UpdateProgress();
    void UpdateBalanceMeter();

    engine::Ref<engine::Button> resetButton;
    engine::Ref<ProgressBar> progressBar;
    engine::Ref<engine::SceneObject> levelCompletedPage;
    engine::Ref<engine::SceneObject> tryAgainPage;
    engine::Ref<engine::Image> backgroundImage;
    engine::Ref<engine::Image> stars;
    engine::Ref<engine::SceneObject> tutorialCut;
    engine::Ref<engine::SceneObject> tutorialSwipe;
    engine::Ref<engine::SceneObject> tutorialSelect;
    engine::Ref<engine::Text> levelLabel;         ///< "Level N".
    engine::Ref<engine::Text> diamondLabel;       ///< The diamond count.
    engine::Ref<BalanceMeter> balanceMeter;       ///< Shown only while a contortionist keeps its balance.
    engine::Ref<Confetti> confetti;               ///< Fired on a win.

    int diamonds_ = 0;
    float progressStart_ = 0.0f;  // z where the level's distance starts and ends (units)
    float progressEnd_ = 0.0f;
    bool hasProgress_ = false;
    float progress_ = 0.0f;
    int progressTenths_ = -1;     // last tenth of the distance told to the trace
    bool balanceShown_ = false;
};
