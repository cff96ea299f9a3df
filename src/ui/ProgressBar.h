#pragma once
// A slider that fills towards a target value.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class Image;
class Slider;
}  // namespace engine

/// Fills its slider towards `targetProgress` at `fillSpeed` per second.
class ProgressBar : public engine::Component {
public:
    void SetColor(engine::Color color);
    void Reset();
    void IncrementProgres(float newProgress);
    void SetProgres(float newProgress);

    float targetProgressValue() const { return targetProgress; }

    void OnCreate() override;
    void Update() override;
    void Reflect(engine::FieldVisitor& v) override;

private:
    engine::Ref<engine::Slider> slider;
    engine::Ref<engine::Image> progressImage;
    float targetProgress = 0.0f;
    float fillSpeed = 0.5f;
};
