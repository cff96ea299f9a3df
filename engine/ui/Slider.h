#pragma once
// A horizontal bar whose fill image shows a value between a minimum and a maximum.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {

class Image;

/// UI slider (display only): its value is kept within [minValue, maxValue] and shown by
/// stretching the fill image's rectangle from the left edge (anchor x from 0 to the
/// normalised value).
class Slider : public Component {
public:
    float minValue = 0.0f;      ///< Value at the left end.
    float maxValue = 1.0f;      ///< Value at the right end.
    bool wholeNumbers = false;  ///< Values are rounded to whole numbers.
    Ref<Image> fillImage;       ///< Image stretched to show the value; it needs a RectTransform.

    /// The value, within the current range.
    float value() const { return Constrain(value_); }
    /// Sets the value, clamped to the range (and rounded with wholeNumbers), and updates the fill.
    void SetValue(float value);
    /// Value as a fraction of the range (0..1); 0 when the range is empty.
    float normalizedValue() const;
    /// Stretches the fill image to the value (also done by SetValue and every UI update).
    void UpdateFill();

    void OnEnable() override { UpdateFill(); }
    void Reflect(FieldVisitor& visitor) override;

private:
    float Constrain(float v) const;
    float value_ = 0.0f;
};

}  // namespace engine
