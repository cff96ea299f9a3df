#pragma once

#include "engine/core/Math.h"
#include "engine/render/Mesh.h"

#include <cstddef>
#include <vector>

/// Recomputes a mesh's tangents with exactly the arithmetic of Mesh::RecalculateTangents,
/// for a mesh rewritten every frame with new positions and normals but the same triangles and
/// texture coordinates: what depends on those alone is worked out once and kept, and the
/// buffers are reused, so a frame pays only for what moved.
class TangentSolver {
public:
    /// Writes `mesh`'s tangents; the result is the one RecalculateTangents gives. The kept
    /// triangle data is reused while the mesh's triangles and texture coordinates are those of
    /// the previous call.
    void Recalculate(engine::Mesh& mesh);

private:
    bool Prepared(const engine::Mesh& mesh) const;
    void Prepare(const engine::Mesh& mesh);

    // Per triangle with usable texture coordinates, in the order RecalculateTangents visits them.
    struct Triangle {
        int a, b, c;
        engine::Vector2 d1, d2;  // texture coordinate edges
        float r;                 // 1 / their determinant
    };

    bool prepared_ = false;
    std::size_t vertexCount_ = 0;
    std::vector<engine::Vector2> uv_;
    std::vector<int> indices_;
    std::vector<engine::SubMeshDescriptor> subMeshes_;
    std::vector<Triangle> triangles_;
    float largestWeight_ = 0.0f;  // bound on how much a face multiplies its edges
    // A summed direction, padded to four floats so that it is added four lanes at once.
    struct alignas(16) Direction {
        float f[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    };
    std::vector<Direction> uDir_;
    std::vector<Direction> vDir_;
    std::vector<engine::Vector4> tangents_;
};
