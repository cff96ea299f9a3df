#pragma once
// Draws a sprite as a flat quad in the object's x-y plane, facing -z.

#include "engine/render/Renderer.h"

#include <array>
#include <memory>

namespace engine {

class Sprite;

/// One corner of a drawn quad.
struct QuadCorner {
    Vector3 position{0.0f};  ///< Object-space position (units).
    Vector2 uv{0.0f};        ///< Texture coordinate.
};

/// Renderer of a Sprite, tinted by `color`. Its outline is switched by the "_Outline" and
/// "_OutlineColor" parameters of the material or of the property block.
class SpriteRenderer : public Renderer {
public:
    std::shared_ptr<Sprite> sprite;  ///< What is drawn; nothing without one.
    Color color{1.0f};               ///< Tint multiplied into the texture.
    bool flipX = false;              ///< Mirrors the image left to right.
    bool flipY = false;              ///< Mirrors the image top to bottom.

    /// Corners bottom-left, bottom-right, top-right, top-left in object space.
    std::array<QuadCorner, 4> Quad() const;

    Bounds bounds() const override;
    RendererKind kind() const override { return RendererKind::Sprite; }

    void Reflect(FieldVisitor& visitor) override;
};

}  // namespace engine
