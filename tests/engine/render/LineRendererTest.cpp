/*
 * Checks how a line renderer stores its points and turns them into drawable geometry. Each test
 * builds its own scene with one line object, sets points, then reads them back directly, as a
 * triangle strip, or as world positions and bounds. No state passes between the tests.
 */
#include "engine/core/Scene.h"
#include "engine/render/LineRenderer.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

TEST(LineRenderer, PositionCountKeepsEarlierPoints) {
    Scene scene;
    auto& line = scene.CreateObject("Line").AddComponent<LineRenderer>();
    line.SetPositionCount(1);
    line.SetPosition(0, Vector3(1, 2, 0));
    line.SetPositionCount(2);
    line.SetPosition(1, Vector3(3, 2, 0));
    line.SetPosition(5, Vector3(9, 9, 9));  // outside: ignored
    EXPECT_EQ(line.positionCount(), 2);
    EXPECT_EQ(line.GetPosition(0), Vector3(1, 2, 0));
    EXPECT_EQ(line.GetPosition(1), Vector3(3, 2, 0));
    line.SetPositionCount(0);
    EXPECT_EQ(line.positionCount(), 0);
}

TEST(LineRenderer, StripFacesTheCameraWithItsWidth) {
    Scene scene;
    auto& line = scene.CreateObject("Line").AddComponent<LineRenderer>();
    line.SetPositions({Vector3(0, 0, 0), Vector3(2, 0, 0), Vector3(4, 0, 0)});
    line.startWidth = 0.2f;
    line.endWidth = 0.6f;
    std::vector<ColorVertex> tris;
    line.BuildStrip(Vector3(0, 0, -10), Vector3(0, 0, 1), true, tris);
    // Three points make two segments, each drawn as two triangles of three vertices: 2 * 2 * 3 =
    // 12.
    ASSERT_EQ(tris.size(), 12u);
    for (const ColorVertex& v : tris) EXPECT_NEAR(v.position.z, 0.0f, 1e-6f);  // spread across the view, not along it
    float minY = 0, maxY = 0, endMaxY = 0;
    for (const ColorVertex& v : tris) {
        // The line runs along x, so widening moves vertices only in y and x can be compared
        // exactly.
        if (v.position.x == 0.0f) {
            minY = std::min(minY, v.position.y);
            maxY = std::max(maxY, v.position.y);
        }
        if (v.position.x == 4.0f) endMaxY = std::max(endMaxY, v.position.y);
    }
    EXPECT_NEAR(maxY - minY, 0.2f, 1e-5f);
    // Half of endWidth lies on each side of the centre line at y = 0: 0.6 / 2 = 0.3.
    EXPECT_NEAR(endMaxY, 0.3f, 1e-5f);
}

TEST(LineRenderer, LocalPointsFollowTheObject) {
    Scene scene;
    SceneObject& o = scene.CreateObject("Line");
    auto& line = o.AddComponent<LineRenderer>();
    line.useWorldSpace = false;
    line.SetPositions({Vector3(0, 0, 0), Vector3(1, 0, 0)});
    // The object moves after the points are set, so the result must use the current transform: (1,
    // 0, 0) + (0, 5, 0) = (1, 5, 0).
    o.transform().SetPosition(Vector3(0, 5, 0));
    const auto pts = line.WorldPositions();
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_EQ(pts[1], Vector3(1, 5, 0));
    EXPECT_NEAR(line.bounds().center.y, 5.0f, 1e-6f);
}

}  // namespace
