/*
 * Decides whether a click is accepted and how a button tints its graphic. A click by path is first
 * checked step by step, so that a refusal can be logged with its exact reason, and then goes
 * through Click, which tells the observer before running the action. The observer is one
 * process-wide slot shared by every button.
 */
#include "engine/ui/Button.h"

#include "engine/core/Field.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/ui/Graphic.h"

#include <utility>

namespace engine {

Graphic* Button::graphic() const {
    if (targetGraphic) return targetGraphic.get();
    return GetComponent<Graphic>();
}

// Disabled wins over pressed, so a button switched off while held shows disabledColor. White is
// the neutral multiplier.
Color Button::tint() const {
    if (!interactable) return disabledColor;
    if (pressed_) return pressedColor;
    return Color(1.0f);
}

namespace {
std::function<void(Button&)>& ClickObserver() {
    static std::function<void(Button&)> observer;
    return observer;
}
}  // namespace

bool Button::Click() {
    if (!isActiveAndEnabled() || !interactable) return false;
    // Told first: the action may clean up the very page this button sits on.
    if (ClickObserver()) Scene::Invoke(*this, "click observer", [this] { ClickObserver()(*this); });
    Scene::Invoke(*this, "onClick", [this] { onClick.Invoke(); });
    // True means the click was accepted; the outcome of the action is not looked at.
    return true;
}

void Button::SetClickObserver(std::function<void(Button& button)> observer) { ClickObserver() = std::move(observer); }

bool Button::ClickByPath(Scene& scene, const std::string& path) {
    // Reported whether or not it clicks: a recorded run replays to the same log, refusals included.
    Input::ReportPathClick(path);
    std::string why;
    SceneObject* object = scene.Find(path);
    Button* button = object ? object->GetComponent<Button>() : nullptr;
    // The first match wins, and the order matters: the null tests guard the dereferences further
    // down, and an inactive object is named as such before the Button's own state is asked.
    if (!object)
        why = "no object has that path";
    else if (!button)
        why = "the object has no Button";
    else if (!object->activeInHierarchy())
        why = "the object is inactive";
    else if (!button->isActiveAndEnabled())
        why = "the Button is disabled";
    else if (!button->interactable)
        why = "the Button is not interactable";
    if (!why.empty()) {
        Log::Error("click \"" + path + "\": no active button there (" + why + ")");
        return false;
    }
    return button->Click();
}

void Button::Reflect(FieldVisitor& v) {
    v("onClick", onClick);
    v("interactable", interactable);
    v("targetGraphic", targetGraphic);
    v("pressedColor", pressedColor);
    v("disabledColor", disabledColor);
}

}  // namespace engine
