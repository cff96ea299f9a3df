/*
 * Bends a mesh's vertices using one sample (slot) for each distinct x. Build groups the vertices
 * by x, copies their y, z and normals into separate arrays and chooses between two orders: source
 * order, when neighbours mostly share an x, or slot order. Bend then splits the work into parts,
 * on a team if given, and BendPart transforms each part and puts the results in source order.
 * Build must run before Bend, and again when the mesh changes, since Bend reads only the copies.
 */
#include "curves/BendLayout.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

#include "curves/Simd.h"
#include "curves/WideKernels.h"

using engine::Vector3;

namespace {

// GetBent for a run of vertices that share one sample, written out component by component:
// the same operations on the same values as its quaternion products, minus the terms that
// multiply the roll's zero y and z or the position's zero x (they only ever add a signed zero).
// The results are therefore the ones GetBent gives, and the loop vectorises.
void BendRun(const BendLayout::Slot& s, int begin, int end, const float* __restrict y, const float* __restrict z,
             const float* __restrict nx, const float* __restrict ny, const float* __restrict nz,
             float* __restrict ox, float* __restrict oy, float* __restrict oz, float* __restrict onx,
             float* __restrict ony, float* __restrict onz) {
    const float rw = s.roll.w, rs = s.roll.x;
    const float qw = s.orientation.w, qx = s.orientation.x, qy = s.orientation.y, qz = s.orientation.z;
    const float sx = s.scale.x, sy = s.scale.y;
    const float lx = s.location.x, ly = s.location.y, lz = s.location.z;
    // A body the compiler sees as straight-line code for four lanes at a time vectorises even
    // under its cheapest cost model; the rest runs one by one.
    auto lane = [&](int j) __attribute__((always_inline)) {
        // Position: (0, y · scale.y, z · scale.x), rolled about right, x dropped, then oriented.
        const float a = y[j] * sy;
        const float b = z[j] * sx;
        // Rotation by a quaternion is v + 2(w(q × v) + q × (q × v)); the u names hold the first
        // cross product and the uu names the second. For a quarter turn rw = rs = 0.707: a = 1, b
        // = 0 gives uz = 0.707 and uuy = -0.5, hence py = 0 and pz = 1.
        const float uy = -(b * rs);
        const float uz = rs * a;
        const float uuy = -(uz * rs);
        const float uuz = rs * uy;
        const float py = a + ((uy * rw) + uuy) * 2.0f;
        const float pz = b + ((uz * rw) + uuz) * 2.0f;
        const float vx = qy * pz - py * qz;
        const float vy = -(pz * qx);
        const float vz = qx * py;
        const float wx = qy * vz - vy * qz;
        const float wy = qz * vx - vz * qx;
        const float wz = qx * vy - vx * qy;
        // Has no leading position term, unlike y and z below, because the rolled position's x is
        // zero.
        ox[j] = ((vx * qw) + wx) * 2.0f + lx;
        oy[j] = (py + ((vy * qw) + wy) * 2.0f) + ly;
        oz[j] = (pz + ((vz * qw) + wz) * 2.0f) + lz;

        // Normal: rolled, then oriented; never renormalised.
        const float mx = nx[j];
        // The slot's scale is not applied to normals, and their x takes part in the orientation,
        // so the shortened position formula cannot be reused here.
        const float nuy = -(nz[j] * rs);
        const float nuz = rs * ny[j];
        const float nuuy = -(nuz * rs);
        const float nuuz = rs * nuy;
        const float my = ny[j] + ((nuy * rw) + nuuy) * 2.0f;
        const float mz = nz[j] + ((nuz * rw) + nuuz) * 2.0f;
        const float tx = qy * mz - my * qz;
        const float ty = qz * mx - mz * qx;
        const float tz = qx * my - mx * qy;
        const float ux = qy * tz - ty * qz;
        const float uyy = qz * tx - tz * qx;
        const float uzz = qx * ty - tx * qy;
        onx[j] = mx + ((tx * qw) + ux) * 2.0f;
        ony[j] = my + ((ty * qw) + uyy) * 2.0f;
        onz[j] = mz + ((tz * qw) + uzz) * 2.0f;
    };
    int j = begin;
    for (; j + 4 <= end; j += 4) {
        lane(j);
        lane(j + 1);
        lane(j + 2);
        lane(j + 3);
    }
    for (; j < end; ++j) lane(j);
}

// x, y and z lists written as consecutive (x, y, z) triples, four at a time.
void Interleave(const float* __restrict x, const float* __restrict y, const float* __restrict z, std::size_t n,
                float* __restrict out) {
    std::size_t j = 0;
    for (; j + 4 <= n; j += 4) {
        const simde__m128 vx = simde_mm_loadu_ps(x + j);
        const simde__m128 vy = simde_mm_loadu_ps(y + j);
        const simde__m128 vz = simde_mm_loadu_ps(z + j);
        const simde__m128 xy01 = simde_mm_unpacklo_ps(vx, vy);  // x0 y0 x1 y1
        const simde__m128 xy23 = simde_mm_unpackhi_ps(vx, vy);  // x2 y2 x3 y3
        // Each of these four holds two values twice, here z0 z0 x1 x1. A shuffle takes its lower
        // two lanes from one operand and its upper two from the other, so the mixed triples need
        // this step in between.
        const simde__m128 z0x1 = simde_mm_shuffle_ps(vz, vx, SIMDE_MM_SHUFFLE(1, 1, 0, 0));
        const simde__m128 y1z1 = simde_mm_shuffle_ps(vy, vz, SIMDE_MM_SHUFFLE(1, 1, 1, 1));
        const simde__m128 z2x3 = simde_mm_shuffle_ps(vz, xy23, SIMDE_MM_SHUFFLE(2, 2, 2, 2));
        const simde__m128 y3z3 = simde_mm_shuffle_ps(xy23, vz, SIMDE_MM_SHUFFLE(3, 3, 3, 3));
        // x0 y0 z0 x1, y1 z1 x2 y2, z2 x3 y3 z3
        simde_mm_storeu_ps(out + 3 * j, simde_mm_shuffle_ps(xy01, z0x1, SIMDE_MM_SHUFFLE(2, 0, 1, 0)));
        simde_mm_storeu_ps(out + 3 * j + 4, simde_mm_shuffle_ps(y1z1, xy23, SIMDE_MM_SHUFFLE(1, 0, 2, 0)));
        simde_mm_storeu_ps(out + 3 * j + 8, simde_mm_shuffle_ps(z2x3, y3z3, SIMDE_MM_SHUFFLE(2, 0, 2, 0)));
    }
    for (; j < n; ++j) {
        out[3 * j] = x[j];
        out[3 * j + 1] = y[j];
        out[3 * j + 2] = z[j];
    }
}

// Shared by all layouts; Bend reads it once per call, so every part of that call takes the same
// path.
bool wideAllowed = true;

}  // namespace

void BendLayout::AllowWideVectors(bool allowed) { wideAllowed = allowed; }

// Compares the address and the count, not the contents: values edited in place still match, and
// need a new Build to take effect.
bool BendLayout::Matches(const std::vector<MeshVertex>& vertices) const {
    return built_ && data_ == vertices.data() && count_ == vertices.size();
}

void BendLayout::Build(const std::vector<MeshVertex>& vertices) {
    const std::size_t count = vertices.size();
    std::vector<std::pair<float, int>> byX(count);
    for (std::size_t i = 0; i < count; ++i) {
        const float x = vertices[i].position.x;
        // NaN would break the ordering that std::sort requires. The check runs before any member
        // changes, so a rejected mesh leaves the previous layout intact.
        if (std::isnan(x)) {
            throw std::invalid_argument("Source vertex " + std::to_string(i) + " has no x coordinate (NaN)");
        }
        byX[i] = {x, static_cast<int>(i)};
    }
    // Equal x values are ordered by source index. For x = 2, 0, 2, 1 the order becomes 1, 3, 0, 2,
    // with distinct values 0, 1, 2 and slots beginning at 0, 1, 2.
    std::sort(byX.begin(), byX.end());

    distinctX_.clear();
    slotBegin_.clear();
    std::vector<int> slotOf(count);
    order_.resize(count);
    for (std::size_t j = 0; j < count; ++j) {
        const auto [x, index] = byX[j];
        if (distinctX_.empty() || distinctX_.back() != x) {
            distinctX_.push_back(x);
            slotBegin_.push_back(static_cast<int>(j));
        }
        order_[j] = index;
        slotOf[static_cast<std::size_t>(index)] = static_cast<int>(distinctX_.size()) - 1;
    }
    // The closing entry lets slot k end at slotBegin_[k + 1], with no special case for the last
    // one.
    slotBegin_.push_back(static_cast<int>(count));

    runBegin_.clear();
    runSlot_.clear();
    for (std::size_t i = 0; i < count; ++i) {
        // A run is a stretch of neighbouring source vertices in the same slot; one slot may own
        // several runs.
        if (i == 0 || slotOf[i] != slotOf[i - 1]) {
            runBegin_.push_back(static_cast<int>(i));
            runSlot_.push_back(slotOf[i]);
        }
    }
    runBegin_.push_back(static_cast<int>(count));
    // Runs eight vertices long on average keep the vector loop busy; shorter ones do not pay for
    // skipping the gather and scatter.
    inRuns_ = runSlot_.size() * 8 <= count;
    // For example, 24 vertices in 3 runs qualify (24 <= 24), but 25 in 4 do not (32 > 25). With
    // order_ set to the identity, the copied arrays follow the source and the results need no
    // scattering.
    if (inRuns_) {
        for (std::size_t i = 0; i < count; ++i) order_[i] = static_cast<int>(i);
    }

    y_.resize(count);
    z_.resize(count);
    nx_.resize(count);
    ny_.resize(count);
    nz_.resize(count);
    for (std::size_t j = 0; j < count; ++j) {
        const MeshVertex& v = vertices[static_cast<std::size_t>(order_[j])];
        y_[j] = v.position.y;
        z_[j] = v.position.z;
        nx_[j] = v.normal.x;
        ny_[j] = v.normal.y;
        nz_[j] = v.normal.z;
    }

    data_ = vertices.data();
    count_ = count;
    built_ = true;
}

void BendLayout::Bend(std::span<const Slot> slots, std::vector<Vector3>& positions, std::vector<Vector3>& normals,
                      engine::WorkTeam* team, std::size_t verticesPerPart, PositionBox* box) {
    positions.resize(count_);
    normals.resize(count_);
    const bool wide = wideAllowed;
    // The bent lists are only needed by the paths that do not write runs straight out.
    if (!(inRuns_ && wide) && outX_.size() != count_) {
        for (auto* out : {&outX_, &outY_, &outZ_, &outNX_, &outNY_, &outNZ_}) out->resize(count_);
    }

    // Parts of about equal vertex counts, cut between runs (or slots) so that none shares one.
    const std::vector<int>& begins = inRuns_ ? runBegin_ : slotBegin_;
    // The closing entry is not a unit; an empty mesh has no units and returns with an empty list
    // and a default box.
    const std::size_t units = begins.empty() ? 0 : begins.size() - 1;
    if (units == 0) {
        if (box) *box = PositionBox{};
        return;
    }
    const std::size_t parts = team ? team->PartsFor(count_, verticesPerPart) : 1;
    cuts_.assign(1, 0);
    for (std::size_t k = 1; k < parts; ++k) {
        const auto at = static_cast<int>(count_ * k / parts);
        // Moves each cut to the first unit starting at or after the even share. With starts 0, 30,
        // 60 and 100 vertices in two parts, the target 50 becomes 60, giving 60 and 40 vertices.
        // Leaving out the closing entry makes a failed search yield `units`, so later parts may be
        // empty.
        const auto cut = static_cast<std::size_t>(std::lower_bound(begins.begin(), begins.end() - 1, at) - begins.begin());
        cuts_.push_back(std::max(cut, cuts_.back()));
    }
    cuts_.push_back(units);
    boxes_.resize(parts);
    PositionBox* partBox = box ? boxes_.data() : nullptr;
    if (parts > 1) {
        // Parts cover separate vertices and have a box each, so they can write without locking.
        // The cuts, lists and boxes must stay unchanged until Run is done.
        team->Run(static_cast<unsigned>(parts), [&](unsigned k) {
            BendPart(slots, cuts_[k], cuts_[k + 1], wide, positions, normals, partBox ? partBox + k : nullptr);
        });
    } else {
        BendPart(slots, 0, units, wide, positions, normals, partBox);
    }
    if (!box) return;
    // In slot order a part's vertices lie all over the mesh, so BendPart fills no part boxes.
    if (!inRuns_) {
        // Scattered writes: one pass over the finished list.
        *box = PositionBox::Of(positions, 0, positions.size());
        return;
    }
    *box = boxes_[0];
    for (std::size_t k = 1; k < parts; ++k) box->Merge(boxes_[k]);
}

void BendLayout::BendPart(std::span<const Slot> slots, std::size_t first, std::size_t last, bool wide,
                          std::vector<Vector3>& positions, std::vector<Vector3>& normals, PositionBox* box) {
    // Uses run boundaries, so it is valid only in source order, where a part covers one unbroken
    // range.
    auto boxed = [&] {
        if (box) *box = PositionBox::Of(positions, static_cast<std::size_t>(runBegin_[first]),
                                        static_cast<std::size_t>(runBegin_[last]));
    };
    const float* __restrict y = y_.data();
    const float* __restrict z = z_.data();
    const float* __restrict nx = nx_.data();
    const float* __restrict ny = ny_.data();
    const float* __restrict nz = nz_.data();
    const wide::Kernels& kernels = wide::BestKernels();
    if (inRuns_ && wide) {
        for (std::size_t r = first; r < last; ++r) {
            const auto k = static_cast<std::size_t>(runSlot_[r]);
            // Vertices of a slot without a sample are not bent; slots needs an entry for each
            // distinct x, in ascending order.
            if (k >= slots.size()) continue;
            // The lists are passed as plain floats, which relies on Vector3 being three floats
            // without padding.
            kernels.bendRunInPlace(slots[k], runBegin_[r], runBegin_[r + 1], y, z, nx, ny, nz, &positions.data()->x,
                                   &normals.data()->x);
        }
        boxed();
        return;
    }

    float* __restrict ox = outX_.data();
    float* __restrict oy = outY_.data();
    float* __restrict oz = outZ_.data();
    float* __restrict onx = outNX_.data();
    float* __restrict ony = outNY_.data();
    float* __restrict onz = outNZ_.data();
    if (inRuns_) {
        for (std::size_t r = first; r < last; ++r) {
            const auto k = static_cast<std::size_t>(runSlot_[r]);
            if (k >= slots.size()) continue;
            BendRun(slots[k], runBegin_[r], runBegin_[r + 1], y, z, nx, ny, nz, ox, oy, oz, onx, ony, onz);
        }
        const auto from = static_cast<std::size_t>(runBegin_[first]);
        const auto n = static_cast<std::size_t>(runBegin_[last]) - from;
        Interleave(ox + from, oy + from, oz + from, n, &positions.data()[from].x);
        Interleave(onx + from, ony + from, onz + from, n, &normals.data()[from].x);
        boxed();
        return;
    }

    for (std::size_t k = first; k < last && k < slots.size(); ++k) {
        // Slots of fewer than eight vertices stay with BendRun even when wide vectors are allowed.
        if (wide && slotBegin_[k + 1] - slotBegin_[k] >= 8) {
            kernels.bendRun(slots[k], slotBegin_[k], slotBegin_[k + 1], y, z, nx, ny, nz, ox, oy, oz, onx, ony, onz);
            continue;
        }
        BendRun(slots[k], slotBegin_[k], slotBegin_[k + 1], y, z, nx, ny, nz, ox, oy, oz, onx, ony, onz);
    }
    Vector3* __restrict outPosition = positions.data();
    Vector3* __restrict outNormal = normals.data();
    const int* __restrict order = order_.data();
    // Sorted place j goes back to source vertex order[j]. Each vertex appears there once, so parts
    // running together never write the same element.
    for (auto j = static_cast<std::size_t>(slotBegin_[first]); j < static_cast<std::size_t>(slotBegin_[last]); ++j) {
        const auto i = static_cast<std::size_t>(order[j]);
        outPosition[i] = Vector3(ox[j], oy[j], oz[j]);
        outNormal[i] = Vector3(onx[j], ony[j], onz[j]);
    }
}
