/*
 * Works out which pixels of a texture a sprite covers, then derives its texture coordinates and
 * world size from that one rectangle.
 */
#include "engine/render/Sprite.h"

#include "engine/core/Field.h"
#include "engine/render/Texture2D.h"

#include <algorithm>

namespace engine {

Sprite::Sprite(std::shared_ptr<Texture2D> tex, float ppu) : texture(std::move(tex)), pixelsPerUnit(ppu) {}

Vector4 Sprite::pixelRect() const {
    if (rect.z > 0.0f && rect.w > 0.0f) return rect;
    if (!texture) return Vector4(0.0f, 0.0f, 1.0f, 1.0f);
    return Vector4(0.0f, 0.0f, static_cast<float>(texture->width()), static_cast<float>(texture->height()));
}

Vector4 Sprite::uvRect() const {
    if (!texture || texture->width() <= 0 || texture->height() <= 0) return Vector4(0.0f, 0.0f, 1.0f, 1.0f);
    const Vector4 r = pixelRect();
    const float w = static_cast<float>(texture->width());
    const float h = static_cast<float>(texture->height());
    // Turns position and size into two corners: (32, 0, 32, 64) in a 64 × 64 texture gives (0.5,
    // 0, 1, 1).
    return Vector4(r.x / w, r.y / h, (r.x + r.z) / w, (r.y + r.w) / h);
}

Vector2 Sprite::size() const {
    const Vector4 r = pixelRect();
    // The lower limit prevents division by zero. At 100 pixels per unit, 200 × 100 px measures 2 ×
    // 1 units.
    const float ppu = std::max(pixelsPerUnit, 1e-4f);
    return Vector2(r.z / ppu, r.w / ppu);
}

void Sprite::Reflect(FieldVisitor& v) {
    v("texture", texture);
    v("rect", rect);
    v("pivot", pivot);
    v("pixelsPerUnit", pixelsPerUnit);
}

}  // namespace engine
