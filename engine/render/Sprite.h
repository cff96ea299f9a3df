#pragma once
// A rectangle of a texture drawn as a flat quad by SpriteRenderer (and by UI images).

#include "engine/core/Asset.h"
#include "engine/core/Math.h"

#include <memory>

namespace engine {

class Texture2D;

/// Part of a texture with its size in world units and its pivot.
class Sprite : public Asset {
public:
    std::shared_ptr<Texture2D> texture;  ///< Image the sprite is cut from.
    /// x, y, width, height of the sprite in the texture (px, origin bottom-left); a zero width or
    /// height means the whole texture.
    Vector4 rect{0.0f};
    Vector2 pivot{0.5f, 0.5f};  ///< Point of the rectangle on the object's origin (0..1 of its size).
    float pixelsPerUnit = 100.0f;  ///< Texture pixels per world unit.

    Sprite() = default;
    /// The whole of `texture`.
    explicit Sprite(std::shared_ptr<Texture2D> texture, float pixelsPerUnit = 100.0f);

    /// The rectangle actually used (px): `rect`, or the whole texture when `rect` is empty.
    Vector4 pixelRect() const;
    /// u0, v0, u1, v1 of the rectangle in the texture (0..1); the full range without a texture.
    Vector4 uvRect() const;
    /// Width and height in world units.
    Vector2 size() const;

    void Reflect(FieldVisitor& visitor) override;
};

}  // namespace engine
