#pragma once
// Vertex of geometry built on the CPU each frame (lines, particles, sprites, UI).

#include "engine/core/Math.h"

namespace engine {

/// Position, texture coordinate and colour of a streamed vertex.
struct ColorVertex {
    Vector3 position{0.0f};  ///< World position (units), or screen pixels for UI.
    Vector2 uv{0.0f};        ///< Texture coordinate.
    Color color{1.0f};       ///< Vertex colour, multiplied into the shader's result.
    Vector2 local{0.0f};     ///< Position inside the quad or strip (0..1 each way).
};

}  // namespace engine
