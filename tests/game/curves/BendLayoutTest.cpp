#include "curves/BendLayout.h"
#include "curves/WideKernels.h"

#include "curves/CurveSample.h"
#include "engine/core/Math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using engine::Vector2;
using engine::Vector3;
namespace Math = engine::Math;

TEST(BendLayoutTest, GroupsByDistinctXInAscendingOrder) {
    const std::vector<MeshVertex> vertices{MeshVertex(Vector3(2, 0, 0), Vector3(0, 1, 0)),
                                           MeshVertex(Vector3(-1, 0, 0), Vector3(0, 1, 0)),
                                           MeshVertex(Vector3(2, 1, 0), Vector3(0, 1, 0)),
                                           MeshVertex(Vector3(0.5f, 0, 0), Vector3(0, 1, 0))};
    BendLayout layout;
    EXPECT_FALSE(layout.Matches(vertices));
    layout.Build(vertices);
    EXPECT_TRUE(layout.Matches(vertices));
    EXPECT_EQ(layout.distinctX(), (std::vector<float>{-1.0f, 0.5f, 2.0f}));

    const std::vector<MeshVertex> broken{MeshVertex(Vector3(NAN, 0, 0), Vector3(0, 1, 0))};
    EXPECT_THROW(layout.Build(broken), std::invalid_argument);
}

// Which path Bend takes, put back after each case: the eight-lane kernels built
// for this processor's widest instruction set, the same kernels built for the
// compiler's target, or the four-lane loop.
enum class Path { kNative, kPortable, kFour };
class BendPath {
public:
    explicit BendPath(Path path) {
        BendLayout::AllowWideVectors(path != Path::kFour);
        wide::AllowNativeKernels(path == Path::kNative);
    }
    ~BendPath() {
        BendLayout::AllowWideVectors(true);
        wide::AllowNativeKernels(true);
    }
};

TEST(BendLayoutTest, BendsExactlyAsGetBent) {
    // Rolled, turned, scaled samples, some far from the origin, and arbitrary
    // vertices: every component bit for bit, on every path (eight lanes for the
    // processor's widest instruction set and for the compiler's target, four
    // lanes), both for runs of one x bent where they lie (rings) and for x values
    // scattered over the list (gathered into groups). Groups of 1 to 17 vertices
    // and one of 100 put every remainder of four and eight behind a vector block,
    // or stand alone.
    std::vector<int> groupSizes;
    for (int n = 1; n <= 17; ++n) groupSizes.push_back(n);
    groupSizes.push_back(100);
    const std::size_t slotCount = groupSizes.size();

    for (const Path which : {Path::kNative, Path::kPortable, Path::kFour}) {
        // Where the processor has no wider build, the native path is the portable
        // one.
        if (which == Path::kNative && !wide::Avx2Kernels()) continue;
        for (const bool rings : {true, false}) {
            const char *names[] = {"eight lanes, native", "eight lanes, portable", "four lanes"};
            SCOPED_TRACE(std::string(names[static_cast<int>(which)]) + (rings ? ", rings" : ", scattered"));
            const BendPath path(which);
            std::mt19937 random(5);
            std::uniform_real_distribution<float> unit(-1.0f, 1.0f);

            // Group g's vertices all have the x of slot xSlot[g]; the groups come in
            // no order of x.
            std::vector<int> xSlot(slotCount);
            for (std::size_t k = 0; k < slotCount; ++k) xSlot[k] = static_cast<int>(k);
            std::shuffle(xSlot.begin(), xSlot.end(), random);
            std::vector<MeshVertex> vertices;
            for (std::size_t g = 0; g < slotCount; ++g) {
                const auto x = static_cast<float>(xSlot[g]);
                for (int i = 0; i < groupSizes[g]; ++i) {
                    vertices.emplace_back(Vector3(x, 3.0f * unit(random), 3.0f * unit(random)),
                                          Vector3(unit(random), unit(random), unit(random)));
                }
            }
            if (!rings) std::shuffle(vertices.begin(), vertices.end(), random);

            BendLayout layout;
            layout.Build(vertices);
            ASSERT_EQ(layout.distinctX().size(), slotCount);

            std::vector<CurveSample> samples;
            std::vector<BendLayout::Slot> slots;
            for (std::size_t k = 0; k < slotCount; ++k) {
                const float reach = k % 3 == 0 ? 1000.0f : 10.0f;
                const Vector3 tangent = glm::normalize(Vector3(unit(random), unit(random), unit(random)));
                CurveSample sample(reach * Vector3(unit(random), unit(random), unit(random)), tangent,
                                   Vector3(unit(random), 1, unit(random)), Vector2(1 + unit(random), 1 + unit(random)),
                                   180.0f * unit(random), 0.0f, 0.0f);
                slots.push_back({Math::AngleAxis(sample.roll, Vector3(1, 0, 0)),
                                 sample.Rotation() * Math::Euler(0, -90, 0), sample.location, sample.scale});
                samples.push_back(sample);
            }
            // Alone, and shared out among teams in parts cut between runs or groups.
            static engine::WorkTeam three(3), five(5);
            const std::pair<engine::WorkTeam *, std::size_t> sharings[] = {{nullptr, 0}, {&three, 50}, {&five, 1}};
            for (const auto &[team, verticesPerPart] : sharings) {
                SCOPED_TRACE(team ? "team of " + std::to_string(team->size()) : std::string("alone"));
                // NaN wherever Bend fails to write.
                std::vector<Vector3> positions(vertices.size(), Vector3(NAN)), normals(vertices.size(), Vector3(NAN));
                PositionBox box;
                layout.Bend(slots, positions, normals, team, verticesPerPart, &box);
                const PositionBox whole = PositionBox::Of(positions, 0, positions.size());
                EXPECT_EQ(box.lo, whole.lo);
                EXPECT_EQ(box.hi, whole.hi);
                EXPECT_FALSE(box.nan);

                ASSERT_EQ(positions.size(), vertices.size());
                ASSERT_EQ(normals.size(), vertices.size());
                for (std::size_t i = 0; i < vertices.size(); ++i) {
                    const auto slot = static_cast<std::size_t>(vertices[i].position.x);  // x = k is slot k
                    const MeshVertex expected = samples[slot].GetBent(vertices[i]);
                    for (int c = 0; c < 3; ++c) {
                        EXPECT_EQ(positions[i][c], expected.position[c]) << "vertex " << i << ", component " << c;
                        EXPECT_EQ(normals[i][c], expected.normal[c]) << "vertex " << i << ", component " << c;
                    }
                }
            }
        }
    }
}

TEST(BendLayoutTest, TheBendsBoxIsTheBoxOfWhatItWrote) {
    // Rings of 1 to 20 vertices bent where they lie: the box Bend finds on the
    // way, alone and shared, is PositionBox::Of over the bent positions, up to the
    // sign of a zero, on every path: also where a sample's location is a NaN (the
    // first ring's, which the box starts from, or a later one), and where the
    // samples run out before the rings (the rings without one keep what they held).
    struct Case {
        const char *what;
        int nanSlot;  // -1: none
        std::size_t slots;
    };
    const Case cases[] = {{"plain", -1, 20}, {"NaN in the first ring", 0, 20}, {"NaN in a later ring", 13, 20},
                          {"fewer samples than rings", -1, 15}};
    for (const Path which : {Path::kNative, Path::kPortable, Path::kFour}) {
        if (which == Path::kNative && !wide::Avx2Kernels()) continue;
        const BendPath path(which);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", path " + std::to_string(static_cast<int>(which)));
            std::mt19937 random(7);
            std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
            std::vector<MeshVertex> vertices;
            for (int ring = 0; ring < 20; ++ring) {
                for (int i = 0; i <= ring; ++i) {
                    vertices.emplace_back(Vector3(static_cast<float>(ring), 3.0f * unit(random), 3.0f * unit(random)),
                                          Vector3(unit(random), unit(random), unit(random)));
                }
            }
            BendLayout layout;
            layout.Build(vertices);
            std::vector<BendLayout::Slot> slots;
            for (std::size_t k = 0; k < c.slots; ++k) {
                Vector3 location(100.0f * unit(random), 100.0f * unit(random), 100.0f * unit(random));
                if (static_cast<int>(k) == c.nanSlot) location.y = NAN;
                slots.push_back({Math::AngleAxis(90.0f * unit(random), Vector3(1, 0, 0)),
                                 Math::Euler(90.0f * unit(random), 90.0f * unit(random), 0), location,
                                 Vector2(1 + unit(random), 1 + unit(random))});
            }
            static engine::WorkTeam three(3);
            for (engine::WorkTeam *team : {static_cast<engine::WorkTeam *>(nullptr), &three}) {
                std::vector<Vector3> positions(vertices.size(), Vector3(-500.0f)), normals(vertices.size());
                PositionBox box;
                layout.Bend(slots, positions, normals, team, 16, &box);
                const PositionBox whole = PositionBox::Of(positions, 0, positions.size());
                EXPECT_EQ(box.nan, whole.nan);
                for (int k = 0; k < 3; ++k) {
                    // NaN where the box keeps the first position's NaN.
                    EXPECT_TRUE(box.lo[k] == whole.lo[k] || (std::isnan(box.lo[k]) && std::isnan(whole.lo[k])))
                        << "lo " << k << ": " << box.lo[k] << " against " << whole.lo[k];
                    EXPECT_TRUE(box.hi[k] == whole.hi[k] || (std::isnan(box.hi[k]) && std::isnan(whole.hi[k])))
                        << "hi " << k << ": " << box.hi[k] << " against " << whole.hi[k];
                }
            }
        }
    }
}
