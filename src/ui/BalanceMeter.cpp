#include "ui/BalanceMeter.h"

#include "curves/ContortAlong.h"
#include "engine/core/Field.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

float BalanceMeter::NeedlePosition(float offset) {
    // Both limits lie the same distance from the balance point: 0.905 − 0.81 below it, and the
    // wrap at 1 as far above. A wrapped rate reads as past the upper limit.
    constexpr float halfSpan = ContortAlong::rateStart - ContortAlong::fallLeft;
    return std::clamp(0.5f + 0.5f * offset / halfSpan, 0.0f, 1.0f);
}

bool BalanceMeter::Warning(float position) const { return std::abs(position - 0.5f) >= 0.5f - 0.5f * warningShare; }

void BalanceMeter::Show(float offset) {
    position_ = NeedlePosition(offset);
    if (needle) {
        engine::RectTransform* track = GetComponent<engine::RectTransform>();
        float width = track ? track->rect().width : 0.0f;
        needle->anchorMin = engine::Vector2(0.0f, needle->anchorMin.y);
        needle->anchorMax = engine::Vector2(0.0f, needle->anchorMax.y);
        needle->anchoredPosition.x = position_ * width;
    }
    if (needleImage) needleImage->color = Warning(position_) ? dangerColor : steadyColor;
}

void BalanceMeter::Reflect(engine::FieldVisitor& v) {
    v("needle", needle);
    v("needleImage", needleImage);
    v("warningShare", warningShare);
    v("steadyColor", steadyColor);
    v("dangerColor", dangerColor);
}
