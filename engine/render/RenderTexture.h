#pragma once
// A texture that a camera draws into; its texels live on the graphics side only.

#include "engine/render/Texture.h"

namespace engine {

/// Off-screen colour (and depth) target of a camera.
class RenderTexture : public Texture {
public:
    RenderTexture() = default;
    /// Target of `width` × `height` pixels with a depth buffer of `depthBits` (0, 16 or 24).
    RenderTexture(int width, int height, int depthBits = 24);

    int depthBits() const { return depthBits_; }  ///< Depth buffer precision (bits), 0 for none.

    /// Changes the size (pixels); sizes below 1 become 1. The backend reallocates on the change.
    void Resize(int width, int height);

private:
    int depthBits_ = 24;
};

}  // namespace engine
