#include "curves/BendLayout.h"

#include "curves/CurveSample.h"
#include "engine/core/Math.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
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

TEST(BendLayoutTest, BendsExactlyAsGetBent) {
    // Rolled, turned, scaled samples and arbitrary vertices: every component bit for bit, both
    // for x values scattered over the list (gathered into groups) and for runs of one x (rings,
    // bent where they lie; the last run short of a vector block).
    for (const bool rings : {false, true}) {
        std::mt19937 random(5);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        std::vector<MeshVertex> vertices;
        for (int i = 0; i < 203; ++i) {
            const float x = static_cast<float>(rings ? i / 30 : i % 7);
            vertices.emplace_back(Vector3(x, 3.0f * unit(random), 3.0f * unit(random)),
                                  Vector3(unit(random), unit(random), unit(random)));
        }
        BendLayout layout;
        layout.Build(vertices);
        ASSERT_EQ(layout.distinctX().size(), 7u);

        std::vector<CurveSample> samples;
        std::vector<BendLayout::Slot> slots;
        for (std::size_t k = 0; k < layout.distinctX().size(); ++k) {
            const Vector3 tangent = glm::normalize(Vector3(unit(random), unit(random), unit(random)));
            CurveSample sample(Vector3(10 * unit(random), 10 * unit(random), 10 * unit(random)), tangent,
                               Vector3(unit(random), 1, unit(random)), Vector2(1 + unit(random), 1 + unit(random)),
                               180.0f * unit(random), 0.0f, 0.0f);
            slots.push_back({Math::AngleAxis(sample.roll, Vector3(1, 0, 0)), sample.Rotation() * Math::Euler(0, -90, 0),
                             sample.location, sample.scale});
            samples.push_back(sample);
        }
        std::vector<Vector3> positions, normals;
        layout.Bend(slots, positions, normals);

        ASSERT_EQ(positions.size(), vertices.size());
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            const auto slot = static_cast<std::size_t>(vertices[i].position.x);  // x = 0..6 is slot 0..6
            const MeshVertex expected = samples[slot].GetBent(vertices[i]);
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(positions[i][c], expected.position[c]) << "vertex " << i << (rings ? " (rings)" : "");
                EXPECT_EQ(normals[i][c], expected.normal[c]) << "vertex " << i << (rings ? " (rings)" : "");
            }
        }
    }
}
