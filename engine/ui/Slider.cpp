/*
 * Turns the slider's value into the right anchor of its fill image. Writing and reading the value
 * both go through Constrain, so a range changed after SetValue still bounds what is read.
 */
#include "engine/ui/Slider.h"

#include "engine/core/Field.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace engine {

float Slider::Constrain(float v) const {
    // A range whose ends are swapped still works: std::clamp needs lo <= hi.
    const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) {
        v = std::round(v);
        // Rounding can leave the range: with 0 to 2.5, 2.5 rounds to 3 and is brought back to 2.
        if (v > hi) v = std::floor(hi);
        if (v < lo) v = std::ceil(lo);
    }
    return v;
}

void Slider::SetValue(float v) {
    value_ = Constrain(v);
    UpdateFill();
}

float Slider::normalizedValue() const {
    if (maxValue == minValue) return 0.0f;
    return std::clamp((value() - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::UpdateFill() {
    if (!fillImage) return;
    if (auto* rt = fillImage->GetComponent<RectTransform>()) {
        rt->anchorMin.x = 0.0f;
        rt->anchorMax.x = normalizedValue();
    }
}

void Slider::Reflect(FieldVisitor& v) {
    v("minValue", minValue);
    v("maxValue", maxValue);
    v("wholeNumbers", wholeNumbers);
    v("value", value_);
    v("fillImage", fillImage);
}

}  // namespace engine
