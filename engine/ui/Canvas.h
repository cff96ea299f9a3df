#pragma once
// The screen-space layer the HUD lives on.

#include "engine/core/Component.h"
#include "engine/core/EnumNames.h"
#include "engine/core/Math.h"
#include "engine/ui/UIRect.h"

namespace engine {

/// How canvas units map to screen pixels.
enum class CanvasScaleMode {
    ConstantPixelSize,    ///< One canvas unit is one pixel.
    ScaleWithScreenSize,  ///< The reference resolution is fitted into the screen (see Canvas).
};

/// Root of a UI tree: its rectangle is the whole screen, origin bottom-left, y up, the same space
/// as touch positions. Layout works in canvas units; screen pixels = canvas units × scale factor.
///
/// With ScaleWithScreenSize the factor is min(screen width / reference width, screen height /
/// reference height): the whole reference layout always fits, a portrait HUD keeps its
/// proportions on any window, and anchored elements still follow the real screen edges.
/// One canvas per scene is expected; several are drawn in sortingOrder, then in the order they
/// were first enabled. A canvas inside another canvas's tree is part of that tree.
class Canvas : public Component {
public:
    CanvasScaleMode scaleMode = CanvasScaleMode::ScaleWithScreenSize;  ///< How the layout follows the screen size.
    Vector2 referenceResolution{720.0f, 1280.0f};  ///< Layout size the HUD was authored for (canvas units).
    int sortingOrder = 0;                           ///< Canvases with a higher order draw over lower ones.

    /// Screen pixels per canvas unit for a screen of `width` × `height` px.
    float ScaleFactor(int width, int height) const;
    /// Same for the current screen size.
    float scaleFactor() const;
    /// The canvas rectangle in canvas units (0, 0, screen / scale) for that screen.
    UIRect CanvasRect(int width, int height) const;

    /// Bakes the font atlas of every label in the canvas's tree, inactive pages included, for the
    /// current screen size.
    void BakeFonts();

    void Reflect(FieldVisitor& visitor) override;
    void OnEnable() override;
};

}  // namespace engine

CONTORT_ENUM_NAMES(engine::CanvasScaleMode, {engine::CanvasScaleMode::ConstantPixelSize, "ConstantPixelSize"},
                   {engine::CanvasScaleMode::ScaleWithScreenSize, "ScaleWithScreenSize"});
