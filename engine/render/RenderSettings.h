#pragma once
// Scene-wide look: ambient light and distance fog.

#include "engine/core/Math.h"

namespace engine {

/// How much of the frame goes into smoothness. A weak GPU (or a software rasteriser) spends most
/// of its frame on multisampling and soft shadow edges.
enum class RenderQuality {
    Low,   ///< No multisampling, one lookup per pixel into a 1024² shadow map (hardware-filtered edges).
    High,  ///< 4× multisampling, a 3×3 soft shadow edge from a 2048² map.
};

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
    static inline int msaaSamples = 4;       ///< Samples per pixel of the scene image (1: none); read when the window opens.
    static inline int shadowFilterTaps = 9;  ///< Shadow-map lookups per lit pixel: 9 (3×3) or 1.
    static inline int shadowMapSize = 2048;  ///< Texels a side of the sun's shadow map; read when the window opens.

    /// Sets msaaSamples and shadowFilterTaps for `quality`.
    static void SetQuality(RenderQuality quality) {
        const bool high = quality == RenderQuality::High;
        msaaSamples = high ? 4 : 1;
        shadowFilterTaps = high ? 9 : 1;
        shadowMapSize = high ? 2048 : 1024;
    }
};

}  // namespace engine
