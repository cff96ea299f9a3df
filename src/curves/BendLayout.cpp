#include "curves/BendLayout.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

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
        ox[j] = ((vx * qw) + wx) * 2.0f + lx;
        oy[j] = (py + ((vy * qw) + wy) * 2.0f) + ly;
        oz[j] = (pz + ((vz * qw) + wz) * 2.0f) + lz;

        // Normal: rolled, then oriented; never renormalised.
        const float mx = nx[j];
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

}  // namespace

bool BendLayout::Matches(const std::vector<MeshVertex>& vertices) const {
    return built_ && data_ == vertices.data() && count_ == vertices.size();
}

void BendLayout::Build(const std::vector<MeshVertex>& vertices) {
    const std::size_t count = vertices.size();
    std::vector<std::pair<float, int>> byX(count);
    for (std::size_t i = 0; i < count; ++i) {
        const float x = vertices[i].position.x;
        if (std::isnan(x)) {
            throw std::invalid_argument("Source vertex " + std::to_string(i) + " has no x coordinate (NaN)");
        }
        byX[i] = {x, static_cast<int>(i)};
    }
    std::sort(byX.begin(), byX.end());

    distinctX_.clear();
    slotBegin_.clear();
    order_.resize(count);
    y_.resize(count);
    z_.resize(count);
    nx_.resize(count);
    ny_.resize(count);
    nz_.resize(count);
    for (std::size_t j = 0; j < count; ++j) {
        const auto [x, index] = byX[j];
        if (distinctX_.empty() || distinctX_.back() != x) {
            distinctX_.push_back(x);
            slotBegin_.push_back(static_cast<int>(j));
        }
        const MeshVertex& v = vertices[static_cast<std::size_t>(index)];
        order_[j] = index;
        y_[j] = v.position.y;
        z_[j] = v.position.z;
        nx_[j] = v.normal.x;
        ny_[j] = v.normal.y;
        nz_[j] = v.normal.z;
    }
    slotBegin_.push_back(static_cast<int>(count));
    for (auto* out : {&outX_, &outY_, &outZ_, &outNX_, &outNY_, &outNZ_}) out->resize(count);

    data_ = vertices.data();
    count_ = count;
    built_ = true;
}

void BendLayout::Bend(std::span<const Slot> slots, std::vector<Vector3>& positions, std::vector<Vector3>& normals) {
    const float* __restrict y = y_.data();
    const float* __restrict z = z_.data();
    const float* __restrict nx = nx_.data();
    const float* __restrict ny = ny_.data();
    const float* __restrict nz = nz_.data();
    float* __restrict ox = outX_.data();
    float* __restrict oy = outY_.data();
    float* __restrict oz = outZ_.data();
    float* __restrict onx = outNX_.data();
    float* __restrict ony = outNY_.data();
    float* __restrict onz = outNZ_.data();

    for (std::size_t k = 0; k + 1 < slotBegin_.size() && k < slots.size(); ++k) {
        BendRun(slots[k], slotBegin_[k], slotBegin_[k + 1], y, z, nx, ny, nz, ox, oy, oz, onx, ony, onz);
    }

    positions.resize(count_);
    normals.resize(count_);
    Vector3* __restrict outPosition = positions.data();
    Vector3* __restrict outNormal = normals.data();
    const int* __restrict order = order_.data();
    for (std::size_t j = 0; j < count_; ++j) {
        const auto i = static_cast<std::size_t>(order[j]);
        outPosition[i] = Vector3(ox[j], oy[j], oz[j]);
        outNormal[i] = Vector3(onx[j], ony[j], onz[j]);
    }
}
