#pragma once
// Size of the surface the game is shown on; the window keeps it current, headless runs keep the default.

namespace engine {

/// Current screen (window drawable) size in pixels; portrait 720 × 1280 until a window says otherwise.
struct Screen {
    static inline int width = 720;    ///< Screen width (px).
    static inline int height = 1280;  ///< Screen height (px).
};

}  // namespace engine
