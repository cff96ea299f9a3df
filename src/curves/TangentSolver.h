#pragma once

#include "engine/core/Math.h"
#include "engine/render/Mesh.h"

#include <cstddef>
#include <cstdint>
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
    /// As Recalculate(mesh); with `facesKept` the caller vouches that the mesh's triangles,
    /// sub-meshes and texture coordinates are still those it had when this solver last wrote its
    /// tangents (Untouched held before the caller's changes, and those left them alone), so
    /// they are not compared again.
    void Recalculate(engine::Mesh& mesh, bool facesKept);
    /// True when `mesh` is the mesh this solver last wrote and its version has not moved since.
    bool Untouched(const engine::Mesh& mesh) const { return last_ == &mesh && lastVersion_ == mesh.version(); }

private:
    bool Prepared(const engine::Mesh& mesh) const;
    void Prepare(const engine::Mesh& mesh);

    // Per triangle with usable texture coordinates, in the order RecalculateTangents visits them.
    struct alignas(16) Triangle {
        float uv[4];  // the texture coordinate edges d1, d2 as d2.y, d1.y, d1.x, d2.x
        int a, b, c;
        float r;      // 1 / their determinant
    };

    bool prepared_ = false;
    std::size_t vertexCount_ = 0;
    std::vector<engine::Vector2> uv_;
    std::vector<int> indices_;
    std::vector<engine::SubMeshDescriptor> subMeshes_;
    std::vector<Triangle> triangles_;
    float largestWeight_ = 0.0f;  // bound on how much a face multiplies its edges
    // A vertex's two summed directions side by side, each padded to four floats so that it is
    // added four lanes at once.
    struct alignas(32) Directions {
        float u[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        float v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    };
    std::vector<Directions> sums_;
    std::vector<engine::Vector4> tangents_;
    const engine::Mesh* last_ = nullptr;  // the mesh last written, and its version right after
    std::uint64_t lastVersion_ = 0;
};
