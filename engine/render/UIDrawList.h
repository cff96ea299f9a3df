#pragma once
// What the UI hands to the renderer each frame: screen-space quads, back to front.

#include "engine/core/Math.h"

#include <memory>
#include <vector>

namespace engine {

class Texture2D;
class Material;

/// One textured, tinted rectangle in screen pixels (origin bottom-left, y up).
struct UIDrawCommand {
    Vector2 min{0.0f};                        ///< Bottom-left corner (px).
    Vector2 max{0.0f};                        ///< Top-right corner (px).
    Color color{1.0f};                        ///< Tint multiplied into the texture.
    std::shared_ptr<Texture2D> texture;       ///< Null draws plain colour.
    Vector4 uvRect{0.0f, 0.0f, 1.0f, 1.0f};   ///< u0, v0, u1, v1 of the texture.
    std::shared_ptr<Material> material;       ///< Null uses the default UI shader.
    bool alphaOnlyTexture = false;            ///< Glyph atlases: the texture's red channel is coverage.
};

/// Every quad of the canvas for one frame, in draw order.
struct UIDrawList {
    int screenWidth = 0;
    int screenHeight = 0;
    std::vector<UIDrawCommand> commands;
};

}  // namespace engine
