#pragma once
// A label of the UI, drawn with the UI font.

#include "engine/core/EnumNames.h"
#include "engine/ui/Graphic.h"

#include <string>

namespace engine {

/// Where text sits in its rectangle.
enum class TextAnchor {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};

/// UI text (UTF-8; characters the font does not bake draw as '?'), wrapped at word breaks to
/// its rectangle's width and aligned inside it. One glyph quad per visible character.
class Text : public Graphic {
public:
    std::string text;                              ///< What is shown; '\n' breaks lines.
    int fontSize = 32;                             ///< Line size (canvas units).
    TextAnchor alignment = TextAnchor::UpperLeft;  ///< Corner, edge or centre of the rectangle it sits at.
    float lineSpacing = 1.0f;                      ///< Multiplier of the font's line height.
    bool wrap = true;                              ///< Break lines that are wider than the rectangle.

    /// The atlas size it draws with on a canvas of `scale` screen pixels per unit (px).
    int PixelSize(float scale) const;

    void Draw(UIDrawList& list, const UIRect& screenRect, float scale, Color tint) override;
    void Reflect(FieldVisitor& visitor) override;
};

}  // namespace engine

CONTORT_ENUM_NAMES(engine::TextAnchor, {engine::TextAnchor::UpperLeft, "UpperLeft"},
                   {engine::TextAnchor::UpperCenter, "UpperCenter"}, {engine::TextAnchor::UpperRight, "UpperRight"},
                   {engine::TextAnchor::MiddleLeft, "MiddleLeft"}, {engine::TextAnchor::MiddleCenter, "MiddleCenter"},
                   {engine::TextAnchor::MiddleRight, "MiddleRight"}, {engine::TextAnchor::LowerLeft, "LowerLeft"},
                   {engine::TextAnchor::LowerCenter, "LowerCenter"}, {engine::TextAnchor::LowerRight, "LowerRight"});
