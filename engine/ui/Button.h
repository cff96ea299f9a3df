#pragma once
// A pressable UI element whose click runs an action bound by name in the level data.

#include "engine/core/Actions.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

#include <functional>
#include <string>

namespace engine {

class Graphic;
class Scene;

/// UI button. A press that goes down and comes up over the same button clicks it (only the
/// top-most element under the pointer is hit, see UISystem); while pressed, its graphic is
/// tinted with `pressedColor`, and while not interactable with `disabledColor`.
class Button : public Component {
public:
    ActionBinding onClick;                                ///< Action run by a click ("GameManager.ResetLevel").
    bool interactable = true;                             ///< False: hit but never pressed or clicked.
    Ref<Graphic> targetGraphic;                           ///< Graphic tinted; null: the first one on this object.
    Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};        ///< Tint while held down.
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};       ///< Tint while not interactable.

    /// Held down by the pointer right now (set by UISystem).
    bool isPressed() const { return pressed_; }
    /// The graphic this button tints, or null.
    Graphic* graphic() const;
    /// Colour multiplier of its graphic for the current state.
    Color tint() const;

    /// Runs onClick when the button is active, enabled and interactable; returns whether it ran.
    bool Click();
    /// Clicks the button of the object at `path` ("HUD/TryAgainPage/Retry"); logs an error and
    /// returns false when there is no active, enabled, interactable button there. Each click it is
    /// asked for, made or refused, is reported to Input (Input::ReportPathClick), where a recorder
    /// sees it, so that a recorded run replays to the same log.
    static bool ClickByPath(Scene& scene, const std::string& path);
    /// Called with every button that clicks (by the pointer or by path), before its action, until
    /// replaced; null stops it.
    static void SetClickObserver(std::function<void(Button& button)> observer);

    void Reflect(FieldVisitor& visitor) override;
    void OnDisable() override { pressed_ = false; }

private:
    friend class UISystem;
    bool pressed_ = false;
};

}  // namespace engine
