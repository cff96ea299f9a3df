#pragma once

#include "curves/WideKernels.h"
#include "engine/async/WorkTeam.h"
#include "engine/core/Math.h"
#include "engine/render/Mesh.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

/// Recomputes a mesh's tangents with exactly the arithmetic of Mesh::RecalculateTangents,
/// for a mesh rewritten every frame with new positions and normals but the same triangles and
/// texture coordinates: what depends on those alone is worked out once and kept, and the
/// buffers are reused, so a frame pays only for what moved.
class TangentSolver {
public:
    TangentSolver() = default;
    TangentSolver(const TangentSolver&) = delete;  // pending tangents point back at their solver
    TangentSolver& operator=(const TangentSolver&) = delete;

    /// Writes `mesh`'s tangents; the result is the one RecalculateTangents gives. The kept
    /// triangle data is reused while the mesh's triangles and texture coordinates are those of
    /// the previous call.
    void Recalculate(engine::Mesh& mesh);
    /// As Recalculate(mesh); with `facesKept` the caller vouches that the mesh's triangles,
    /// sub-meshes and texture coordinates are still those it had when this solver last wrote its
    /// tangents (Untouched held before the caller's changes, and those left them alone), so
    /// they are not compared again.
    void Recalculate(engine::Mesh& mesh, bool facesKept);
    /// As Recalculate(mesh, facesKept), where the caller knows that no coordinate of the mesh's
    /// positions is larger in size than `largestCoordinate` (infinity: not known, or some is not
    /// a number), which spares a pass over them.
    void Recalculate(engine::Mesh& mesh, bool facesKept, float largestCoordinate);
    /// As Recalculate(mesh, facesKept, largestCoordinate), with the tangents left pending on the
    /// mesh (Mesh::DeferTangents) and worked out, to the same bits, only when something reads
    /// them. Until then the solver's work for them is kept; when the mesh has changed since, or the
    /// solver has moved on to another mesh or is gone, the mesh works them out itself.
    void Defer(engine::Mesh& mesh, bool facesKept, float largestCoordinate);
    /// Shares the work of later calls out among `team`'s threads (nullptr: the caller does it
    /// alone), each taking a range of at least `verticesPerPart` vertices; the tangents are the
    /// same bits either way.
    void SetTeam(engine::WorkTeam* team, std::size_t verticesPerPart = kVerticesPerPart);
    /// Whether later calls share their parts among the team's threads (the default) or take them
    /// one after the other on the caller, keeping the parts as they are cut; the same bits.
    void SetShared(bool shared) { shared_ = shared; }
    /// The fewest vertices worth a part of their own: below that, sharing costs more than it saves.
    static constexpr std::size_t kVerticesPerPart = 2048;
    /// True when `mesh` is the mesh this solver last wrote and its version has not moved since.
    bool Untouched(const engine::Mesh& mesh) const { return last_ == &mesh && lastVersion_ == mesh.version(); }
    /// Whether the eight-lane kernels may run (they may by default; tests turn them off to check
    /// the four-lane path on the same machine). Both give the same bits.
    static void AllowWideVectors(bool allowed);

private:
    // Prepares for `mesh`'s faces; false when it has no normals of its own (the mesh's own
    // arithmetic then computes them from the faces).
    bool Ready(const engine::Mesh& mesh, bool facesKept);
    // The tangents of the mesh this solver is ready for, into `out`.
    void Solve(const engine::Mesh& mesh, float largestCoordinate, std::vector<engine::Vector4>& out);
    bool Prepared(const engine::Mesh& mesh) const;
    void Prepare(const engine::Mesh& mesh);
    std::size_t PartCount(std::size_t vertexCount) const;

    // Per triangle with usable texture coordinates, in the order RecalculateTangents visits them.
    struct alignas(16) Triangle {
        // The texture coordinate edges d1, d2 as d2.y, -d2.x, d1.y, -d1.x, so that both directions
        // take one form: u = (e1 * w[0] - e2 * w[2]) * r, v = (e1 * w[1] - e2 * w[3]) * r.
        // Negating both products leaves their difference's bits as they were.
        float w[4];
        int a, b, c;
        float r;      // 1 / their determinant
    };

    // What the eight-lane kernels read, in face order (see wide::Step).
    using StepFace = wide::StepFace;
    using Step = wide::Step;
    using Directions = wide::Directions;
    static constexpr std::uint32_t kPair = wide::kPair, kLone = wide::kLone, kCareful = wide::kCareful,
                                   kShape = wide::kShape, kFirst = wide::kFirst,
                                   kFollowing = wide::kFollowing, kChained = wide::kChained;

    // One thread's share: the sums and tangents of a range of vertices. Its steps and triangles
    // are those, in face order, that touch the range; what they would add to vertices outside
    // it goes to the part's spare sum (sums_[vertex count + kSpareSpacing * part]), which nothing
    // reads, so each vertex still takes its faces in face order, and in one part only.
    // Spare sums four apart: two cache lines, so that threads writing theirs never share one.
    static constexpr std::size_t kSpareSpacing = 4;
    struct Part {
        std::size_t from = 0, to = 0;
        std::vector<Step> steps;
        std::vector<std::uint32_t> triangles;  // indices into triangles_; all of them when alone
        std::vector<int> faceless;             // vertices no usable face touches: their sums stay zero
        // Where the steps have finished vertices: after the first `steps` of them, every vertex
        // of the part below `vertex` has all its faces summed, and its tangent can be worked out
        // while its sums are still at hand. The last one is all the steps and `to`.
        struct Finished {
            std::uint32_t steps;
            std::size_t vertex;
        };
        std::vector<Finished> finished;
    };
    // Vertices between two of a part's `finished` marks (a multiple of the eight-lane blocks).
    static constexpr std::size_t kFinishedSpacing = 16;
    // Splits the steps (in face order, for the whole mesh) and the faces among `count` parts.
    void Share(std::size_t count, const std::vector<Step>& steps, const std::vector<bool>& reached);
    // The faces' sums for one part, and its tangents from them.
    void RecalculatePart(const Part& part, const engine::Vector3* positions, const engine::Vector3* normals,
                         engine::Vector4* out, bool wide, bool mayOverflow);

    bool prepared_ = false;
    std::size_t vertexCount_ = 0;
    std::vector<engine::Vector2> uv_;
    std::vector<int> indices_;
    std::vector<engine::SubMeshDescriptor> subMeshes_;
    std::vector<Triangle> triangles_;
    std::vector<Part> parts_;
    engine::WorkTeam* team_ = nullptr;
    bool shared_ = true;
    std::size_t verticesPerPart_ = kVerticesPerPart;
    float largestWeight_ = 0.0f;  // bound on how much a face multiplies its edges
    std::vector<Directions> sums_;
    static std::uint32_t SumOffset(int vertex) {
        return static_cast<std::uint32_t>(sizeof(Directions)) * static_cast<std::uint32_t>(vertex);
    }
    std::vector<engine::Vector4> tangents_;
    const engine::Mesh* last_ = nullptr;  // the mesh last written, and its version right after
    std::uint64_t lastVersion_ = 0;
    float deferredLargest_ = 0.0f;  // Defer's largestCoordinate, for the tangents it left pending
    // What tangents left pending hold on to, to find their solver while it lives.
    std::shared_ptr<TangentSolver* const> anchor_ = std::make_shared<TangentSolver* const>(this);
};
