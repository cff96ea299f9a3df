#pragma once

#include "curves/MeshVertex.h"
#include "curves/PositionBox.h"
#include "engine/async/WorkTeam.h"
#include "engine/core/Math.h"

#include <cstddef>
#include <span>
#include <vector>

/// The per-source side of fill once, kept between fills: the source's distinct x values in
/// ascending order (one spline lookup each) and its vertices grouped by them, so that each
/// group is bent with one sample, eight vertices at a time (WideKernels) or four. Where the
/// source already lists its vertices in long runs of one x (rings of a body), the runs are bent
/// in place and written out in order; otherwise the groups are gathered and scattered back. Every path gives exactly CurveSample::GetBent's results.
class BendLayout {
public:
    /// What GetBent takes from the sample of one distinct x.
    struct Slot {
        engine::Quaternion roll;         ///< The sample's roll, about right.
        engine::Quaternion orientation;  ///< Its Rotation turned so that x runs along the curve.
        engine::Vector3 location;        ///< Its point.
        engine::Vector2 scale;           ///< Its cross-section scale.
    };

    /// True when the layout was built from exactly this vertex list.
    bool Matches(const std::vector<MeshVertex>& vertices) const;
    /// Groups `vertices` by x. Throws std::invalid_argument on a vertex whose x is NaN.
    void Build(const std::vector<MeshVertex>& vertices);
    /// Forgets the layout (the source changed).
    void Invalidate() { built_ = false; }

    /// The distinct x values, ascending; slot k of Bend belongs to distinctX()[k].
    const std::vector<float>& distinctX() const { return distinctX_; }

    /// Bends every vertex at its slot: positions[i] and normals[i] are the position and normal
    /// of GetBent(vertex i). Both lists are resized to the vertex count. With a `team`, its
    /// threads bend ranges of at least `verticesPerPart` vertices side by side, to the same bits.
    /// A `box` receives the box of the bent positions (as PositionBox::Of over all of them),
    /// found by each part while what it wrote is at hand.
    void Bend(std::span<const Slot> slots, std::vector<engine::Vector3>& positions,
              std::vector<engine::Vector3>& normals, engine::WorkTeam* team = nullptr,
              std::size_t verticesPerPart = kVerticesPerPart, PositionBox* box = nullptr);
    /// The fewest vertices worth a thread of their own.
    static constexpr std::size_t kVerticesPerPart = 2048;

    /// Whether Bend may use the eight-lane kernels (it may by default; this exists for tests, to
    /// check the four-lane path on the same machine). Both give the same bits.
    static void AllowWideVectors(bool allowed);

private:
    // Bends the runs (or slots) [first, last) and writes their vertices out; where they lie in
    // one range of the lists (runs), `box` receives that range's box.
    void BendPart(std::span<const Slot> slots, std::size_t first, std::size_t last, bool wide,
                  std::vector<engine::Vector3>& positions, std::vector<engine::Vector3>& normals,
                  PositionBox* box);

    bool built_ = false;
    const MeshVertex* data_ = nullptr;
    std::size_t count_ = 0;
    std::vector<float> distinctX_;
    bool inRuns_ = false;         // vertices kept in the source's order, bent run by run
    std::vector<int> runBegin_;   // run r is vertices runBegin_[r] .. runBegin_[r + 1] ...
    std::vector<int> runSlot_;    // ... all at slot runSlot_[r]
    std::vector<int> slotBegin_;  // otherwise slot k's vertices are order_[slotBegin_[k] .. slotBegin_[k + 1])
    std::vector<int> order_;      // vertex indices grouped by slot
    // The grouped vertices' inputs, and the bend's outputs in the same order (sized when a path
    // first needs them: runs bent eight-wide go straight into the caller's lists).
    std::vector<float> y_, z_, nx_, ny_, nz_;
    std::vector<float> outX_, outY_, outZ_, outNX_, outNY_, outNZ_;
    // Part k of a shared bend takes the runs (or slots) cuts_[k] .. cuts_[k + 1].
    std::vector<std::size_t> cuts_;
    std::vector<PositionBox> boxes_;  // per part
};
