/*
 * Fills a slider over several frames: IncrementProgres only stores a target, and Update raises the
 * slider while it is below that.
 */
#include "ui/ProgressBar.h"

#include "engine/core/Field.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"

void ProgressBar::OnCreate() { slider = engine::Ref<engine::Slider>(GetComponent<engine::Slider>()); }

void ProgressBar::SetColor(engine::Color color) {
    if (progressImage) progressImage->color = color;
}

void ProgressBar::Reset() {
    if (slider) slider->SetValue(0.0f);
    targetProgress = 0.0f;
    if (progressImage) progressImage->color = engine::Color(1.0f);
}

void ProgressBar::IncrementProgres(float newProgress) { targetProgress = newProgress; }

// The target stays, so a value below it is filled up again by Update.
void ProgressBar::SetProgres(float newProgress) {
    if (slider) slider->SetValue(newProgress);
}

void ProgressBar::Update() {
    if (!slider) return;
    // Only ever raises the slider: at 0.5 per second, going from 0 to 1 takes two seconds.
    if (slider->value() < targetProgress) slider->SetValue(slider->value() + fillSpeed * engine::Time::deltaTime);
}

void ProgressBar::Reflect(engine::FieldVisitor& v) {
    v("progressImage", progressImage);
    v("fillSpeed", fillSpeed);
}
