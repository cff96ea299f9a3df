/*
 * Keeps a camera target's size and depth precision within supported values.
 */
#include "engine/render/RenderTexture.h"

#include <algorithm>

namespace engine {

// Unsupported depths, such as 32, become 24.
RenderTexture::RenderTexture(int width, int height, int depthBits)
    : depthBits_(depthBits == 0 || depthBits == 16 ? depthBits : 24) {
    Resize(width, height);
}

void RenderTexture::Resize(int width, int height) {
    SetSize(std::max(width, 1), std::max(height, 1));
}

}  // namespace engine
