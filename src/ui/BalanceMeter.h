#pragma once
// The contortionist's balance on the HUD: a needle between the two limits where it falls.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class Image;
class RectTransform;
}  // namespace engine

/// A horizontal track (this object's rectangle) with a needle that the HUD moves while a bent
/// section is played: the left end is the fall below the balance point, the right end the wrap
/// past the top, the middle the balance point itself.
class BalanceMeter : public engine::Component {
public:
    engine::Ref<engine::RectTransform> needle;  ///< Moved along the track; its pivot marks the balance.
    engine::Ref<engine::Image> needleImage;     ///< Coloured by how close the balance is to a limit.
    float warningShare = 0.25f;                 ///< Outer share of each half of the track that shows danger.
    engine::Color steadyColor{0.3f, 0.85f, 0.4f, 1.0f};  ///< Needle colour away from the limits.
    engine::Color dangerColor{0.95f, 0.15f, 0.1f, 1.0f};  ///< Needle colour near a limit.

    /// Where the needle stands for the signed balance distance `offset` (the contortion's
    /// BalanceOffset): 0 at the lower fall limit, 0.5 at the balance point, 1 at the upper one.
    static float NeedlePosition(float offset);
    /// The needle is within `warningShare` of either end.
    bool Warning(float position) const;
    /// Places and colours the needle for `offset`.
    void Show(float offset);
    float position() const { return position_; }  ///< Last needle position shown (0..1).

    void Reflect(engine::FieldVisitor& v) override;

private:
    float position_ = 0.5f;
};
