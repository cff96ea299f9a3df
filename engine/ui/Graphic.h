#pragma once
// What the UI draws: the common part of images and texts.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/UIRect.h"

namespace engine {

struct UIDrawList;

/// A drawn UI element. Disabling the component (SetEnabled(false)) hides it but keeps its
/// object and children; with `raycastTarget` it also catches presses, so a button under it is
/// not hit.
class Graphic : public Component {
public:
    Color color{1.0f};          ///< Tint (r, g, b, a in 0..1).
    bool raycastTarget = true;  ///< Presses on it stop here (and reach the button it belongs to).

    /// Appends this element's quads for its rectangle `screenRect` (px); `scale` is screen pixels
    /// per canvas unit, `tint` the owning button's colour multiplier.
    virtual void Draw(UIDrawList& list, const UIRect& screenRect, float scale, Color tint) = 0;

    void Reflect(FieldVisitor& visitor) override;
};

}  // namespace engine
