#pragma once
// Where a UI element sits: a rectangle laid out inside its parent's by anchors and a pivot.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/UIRect.h"

namespace engine {

class Canvas;

/// UI layout of an object, beside its Transform (the UI ignores the Transform).
///
/// The anchors are fractions of the parent rectangle; the element's size is the anchors' span of
/// the parent plus `sizeDelta`, and its pivot sits at `anchoredPosition` from the point between
/// the anchors that the pivot picks. All values are canvas units (reference pixels); the parent
/// rectangle of an element right under the canvas is the whole canvas. An object without a
/// RectTransform passes its parent's rectangle on to its children.
class RectTransform : public Component {
public:
    Vector2 anchorMin{0.5f, 0.5f};        ///< Lower-left anchor (fraction of the parent rectangle).
    Vector2 anchorMax{0.5f, 0.5f};        ///< Upper-right anchor (fraction of the parent rectangle).
    Vector2 pivot{0.5f, 0.5f};            ///< Point of the element that is placed (fraction of its size).
    Vector2 anchoredPosition{0.0f};       ///< Pivot offset from the anchor point (canvas units).
    Vector2 sizeDelta{100.0f, 100.0f};    ///< Size beyond the anchors' span (canvas units).

    /// The element's rectangle relative to its pivot (canvas units): x = −pivot.x × width, ...
    UIRect rect() const;
    /// The element's rectangle on the current screen (px, origin bottom-left).
    UIRect screenRect() const;
    /// Same for a screen of `width` × `height` px.
    UIRect ScreenRect(int width, int height) const;

    /// Screen position of the pivot (px, origin bottom-left; z is 0) — the space of touch positions.
    Vector3 position() const;
    /// Moves the element so that its pivot is at screen position (px) `p` (z is ignored).
    void SetPosition(Vector3 p);

    /// The canvas this element is laid out on, or null.
    Canvas* canvas() const;

    /// The rectangle (canvas units) inside a parent rectangle `parent` (canvas units).
    UIRect Layout(const UIRect& parent) const;

    void Reflect(FieldVisitor& visitor) override;

private:
    UIRect CanvasSpaceRect(int width, int height, float& scale) const;

    // The last SetPosition target, handed back exactly while the layout still puts the pivot
    // there: callers compare positions they set with positions they read.
    Vector2 pinnedScreen_{0.0f};
    Vector2 pinnedAnchored_{0.0f};
    bool pinned_ = false;
};

}  // namespace engine
