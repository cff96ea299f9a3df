/*
 * Clears the recorded lists when a frame begins, so they stay readable after EndFrame.
 */
#include "engine/render/NullRenderBackend.h"

namespace engine {

void NullRenderBackend::BeginFrame(int screenWidth, int screenHeight) {
    passes_.clear();
    debugLines_.clear();
    ui_ = UIDrawList{};
    ui_.screenWidth = screenWidth;
    ui_.screenHeight = screenHeight;
}

}  // namespace engine
