/*
 * Changes size, destroyed flag and version together, so giving a destroyed texture a size revives
 * it.
 */
#include "engine/render/Texture.h"

namespace engine {

void Texture::Destroy() {
    destroyed_ = true;
    width_ = 0;
    height_ = 0;
    Touch();
}

void Texture::SetSize(int width, int height) {
    width_ = width;
    height_ = height;
    destroyed_ = false;
    Touch();
}

}  // namespace engine
