/*
 * Compares PositionBox, which finds the smallest and largest coordinates over a range of
 * positions, with the bounds an engine mesh calculates for the same list. Each case is measured
 * once as a whole and then in ranges that are merged from front to back, with the native kernels
 * allowed and then disallowed. Infinities and NaNs are placed by hand, since a NaN counts
 * differently at the front of the list than later on. A second test covers the single largest
 * magnitude.
 */
#include "curves/PositionBox.h"
#include "curves/WideKernels.h"

#include "engine/render/Mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

using engine::Vector3;

namespace {

// The mesh's own bounds recalculation, as the reference.
engine::Bounds MeshBounds(const std::vector<Vector3>& positions) {
    engine::Mesh mesh;
    mesh.SetVertices(std::span<const Vector3>(positions));
    mesh.RecalculateBounds();
    return mesh.bounds();
}

// The box goes through SetMinMax first, so both sides are read back through the same min() and
// max() of Bounds and differ only if the box itself does.
void ExpectBoxIsMeshBounds(const PositionBox& box, const std::vector<Vector3>& positions, const std::string& what) {
    engine::Bounds bounds;
    bounds.SetMinMax(box.lo, box.hi);
    const engine::Bounds expected = MeshBounds(positions);
    for (int c = 0; c < 3; ++c) {
        // Equal, or both not a number.
        const auto same = [](float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); };
        EXPECT_TRUE(same(bounds.min()[c], expected.min()[c])) << what << " min " << c << ": " << bounds.min()[c]
                                                              << " instead of " << expected.min()[c];
        EXPECT_TRUE(same(bounds.max()[c], expected.max()[c])) << what << " max " << c << ": " << bounds.max()[c]
                                                              << " instead of " << expected.max()[c];
    }
}

}  // namespace

TEST(PositionBoxTest, BoxesOfRangesMergeIntoTheMeshsOwnBounds) {
    constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        std::size_t count;
        std::vector<std::pair<std::size_t, Vector3>> placed;  // positions put in by hand
    };
    const std::vector<Case> cases{
        {"ordinary", 203, {}},
        {"a NaN first: it stays", 50, {{0, Vector3(kNan, 1, 2)}}},
        {"a NaN later, at a range's start and in the middle: skipped", 50,
         {{17, Vector3(kNan, kNan, kNan)}, {23, Vector3(3, kNan, 0)}}},
        {"infinities", 40, {{5, Vector3(kInf, -kInf, 1)}}},
        {"fewer than one block", 3, {}},
        {"one position", 1, {}},
    };
    std::mt19937 random(3);
    std::uniform_real_distribution<float> unit(-10.0f, 10.0f);
    // The generator runs on between the two passes, so they see different random positions. That
    // does no harm, as each box is compared with the mesh bounds of its own list.
    for (const bool native : {true, false}) {
    wide::AllowNativeKernels(native);
    for (const Case& c : cases) {
        std::vector<Vector3> positions;
        for (std::size_t i = 0; i < c.count; ++i) positions.emplace_back(unit(random), unit(random), unit(random));
        // Done after the random fill, so the hand-placed positions replace random ones and the
        // count stays as given.
        for (const auto& [i, p] : c.placed) positions[i] = p;
        bool hasNan = false;
        for (const Vector3& p : positions) hasNan = hasNan || std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z);

        const PositionBox whole = PositionBox::Of(positions, 0, positions.size());
        ExpectBoxIsMeshBounds(whole, positions, std::string(c.what) + ", whole");
        // The flag has to report a NaN even where lo and hi skip it, as with the one at index 17
        // of 50.
        EXPECT_EQ(whole.nan, hasNan) << c.what;
        // Cut into ranges of every length up to 9, some empty, and of a few lengths that the
        // eight-wide pass takes in part.
        for (std::size_t length : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 16u, 17u, 27u}) {
            // The front range opens the merge, so a NaN at index 0 stays in the box. The min keeps
            // a range within a short list: length 27 on one position gives 0 to 1.
            PositionBox merged = PositionBox::Of(positions, 0, std::min(length, positions.size()));
            // With 50 positions and length 17 the ranges are 0 to 17, 17 to 34 and 34 to 50, so
            // the NaN at 17 opens a range. With length 1 it is a range's only position, and
            // merging must still skip it.
            for (std::size_t from = length; from < positions.size(); from += length) {
                // A range without positions must add nothing, least of all a point at the origin.
                merged.Merge(PositionBox::Of(positions, from, from));  // empty
                merged.Merge(PositionBox::Of(positions, from, std::min(from + length, positions.size())));
            }
            ExpectBoxIsMeshBounds(merged, positions, std::string(c.what) + ", ranges of " + std::to_string(length));
            EXPECT_EQ(merged.nan, hasNan) << c.what;
        }
    }
    }
    // The setting outlives the loop, whose last pass turned the kernels off.
    wide::AllowNativeKernels(true);
    EXPECT_EQ(PositionBox::Of({}, 0, 0).lo, Vector3(0));
}

TEST(PositionBoxTest, LargestIsTheBiggestCoordinateOrInfinityForANan) {
    const std::vector<Vector3> positions{Vector3(1, -7, 2), Vector3(3, 0, -4)};
    // Size counts without its sign: the -7 outweighs the 3.
    EXPECT_EQ(PositionBox::Of(positions, 0, 2).Largest(), 7.0f);
    // The NaN comes second, where lo and hi skip it, so the limits alone would give 1.
    const std::vector<Vector3> broken{Vector3(1, 0, 0), Vector3(NAN, 0, 0)};
    EXPECT_EQ(PositionBox::Of(broken, 0, 2).Largest(), std::numeric_limits<float>::infinity());
}
