#pragma once

#include "engine/core/Math.h"

/// One vertex of a mesh being laid along a curve.
struct MeshVertex {
    engine::Vector3 position{0.0f};  ///< Position (units, mesh space).
    engine::Vector3 normal{0.0f};    ///< Normal; not necessarily unit length after bending.
    engine::Vector2 uv{0.0f};        ///< Texture coordinate.

    MeshVertex() = default;
    /// Vertex at `position` with `normal` and texture coordinate `uv`.
    MeshVertex(engine::Vector3 position, engine::Vector3 normal, engine::Vector2 uv = engine::Vector2(0.0f))
        : position(position), normal(normal), uv(uv) {}
};
