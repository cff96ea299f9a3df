/*
 * Turns a sprite into four object-space corners and takes the world bounds from the same corners,
 * so the two agree.
 */
#include "engine/render/SpriteRenderer.h"

#include "engine/core/Field.h"
#include "engine/core/Transform.h"
#include "engine/render/Sprite.h"

#include <utility>

namespace engine {

std::array<QuadCorner, 4> SpriteRenderer::Quad() const {
    std::array<QuadCorner, 4> q;
    if (!sprite) return q;
    const Vector2 size = sprite->size();
    // Puts the pivot at the origin: size 2 × 1 with pivot (0.5, 0.5) runs from (-1, -0.5) to (1,
    // 0.5).
    const Vector2 lo = -sprite->pivot * size;
    const Vector2 hi = lo + size;
    Vector4 uv = sprite->uvRect();
    // Flipping swaps texture coordinates and leaves the corners, so pivot and bounds do not move.
    if (flipX) std::swap(uv.x, uv.z);
    if (flipY) std::swap(uv.y, uv.w);
    q[0] = {Vector3(lo.x, lo.y, 0.0f), Vector2(uv.x, uv.y)};
    q[1] = {Vector3(hi.x, lo.y, 0.0f), Vector2(uv.z, uv.y)};
    q[2] = {Vector3(hi.x, hi.y, 0.0f), Vector2(uv.z, uv.w)};
    q[3] = {Vector3(lo.x, hi.y, 0.0f), Vector2(uv.x, uv.w)};
    return q;
}

Bounds SpriteRenderer::bounds() const {
    Bounds local;
    if (sprite) {
        auto q = Quad();
        local.SetMinMax(q[0].position, q[2].position);
    }
    return TransformBounds(local, transform().localToWorldMatrix());
}

void SpriteRenderer::Reflect(FieldVisitor& v) {
    Renderer::Reflect(v);
    v("sprite", sprite);
    v("color", color);
    v("flipX", flipX);
    v("flipY", flipY);
}

}  // namespace engine
