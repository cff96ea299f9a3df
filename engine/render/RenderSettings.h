#pragma once
// Scene-wide look: ambient light and distance fog.

#include "engine/core/Math.h"

namespace engine {

/// Ambient and fog settings every lit draw reads; the defaults give the bright casual look.
struct RenderSettings {
    static inline Color ambientSky{0.44f, 0.47f, 0.54f, 1.0f};     ///< Ambient light from above (linear 0..1).
    static inline Color ambientGround{0.27f, 0.26f, 0.24f, 1.0f};  ///< Ambient light from below.
    static inline bool fog = true;                                 ///< Distance fog on lit draws.
    static inline float fogStart = 40.0f;                          ///< Distance where fog begins (units).
    static inline float fogEnd = 120.0f;                           ///< Distance of full fog (units).
    /// Fog colour; with alpha 0 each camera's clear colour is used, so the far track melts into the sky.
    static inline Color fogColor{0.0f, 0.0f, 0.0f, 0.0f};
    static inline float shadowDistance = 45.0f;  ///< How far from the camera shadows are drawn (units).
    static inline float shadowStrength = 0.55f;  ///< How dark a full shadow is (0 none .. 1 black).
};

}  // namespace engine
