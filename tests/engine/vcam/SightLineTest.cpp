// What stands between the camera and what it follows is left out of the picture, and only that.

#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/MeshRenderer.h"
#include "engine/vcam/CameraBrain.h"
#include "engine/vcam/SightLine.h"
#include "engine/vcam/VirtualCamera.h"

#include <gtest/gtest.h>

namespace engine {

namespace {

// `at` is applied after the parent is set. The one parent passed in this file is the target, which
// is never moved, so a child's place reads the same as the others'.
MeshRenderer& Box(Scene& scene, const char* name, Vector3 at, Transform* parent = nullptr) {
    SceneObject& o = scene.CreateObject(name, parent ? &parent->sceneObject() : nullptr);
    o.transform().SetPosition(at);
    o.AddComponent<MeshFilter>().sharedMesh = MeshPrimitives::ByName("Cube");
    return o.AddComponent<MeshRenderer>();
}

}  // namespace

// No frame is run here: the camera keeps the place it is given, and `Clear` is called by hand each
// time the boxes should be judged afresh.
TEST(SightLine, HidesWhatStandsBetweenTheCameraAndItsTargetUntilItMoves) {
    Scene scene;
    SceneObject& cam = scene.CreateObject("Main Camera");
    cam.transform().SetPosition(Vector3(0.0f, 5.0f, -10.0f));
    CameraBrain& brain = cam.AddComponent<CameraBrain>();
    SightLine& sight = cam.AddComponent<SightLine>();
    Transform& target = scene.CreateObject("Target").transform();
    VirtualCamera& vcam = scene.CreateObject("Vcam").AddComponent<VirtualCamera>();
    vcam.follow = Ref<Transform>(&target);
    ASSERT_EQ(brain.liveCamera(), &vcam);

    // The line of sight runs from (0, 5, -10) to the target at the origin, so at z = -5 it is 2.5
    // high and at z = -7 it is 3.5 high. Blade's centre is 0.4 above it, Wall is 4 to the side,
    // and Pole sits exactly on it, so only its parent can spare it.
    MeshRenderer& between = Box(scene, "Blade", Vector3(0.0f, 2.9f, -5.0f));
    MeshRenderer& beside = Box(scene, "Wall", Vector3(4.0f, 2.9f, -5.0f));
    MeshRenderer& carried = Box(scene, "Pole", Vector3(0.0f, 3.5f, -7.0f), &target);
    MeshRenderer& underfoot = Box(scene, "Floor", Vector3(0.0f, 0.3f, 0.0f));
    sight.Clear();
    EXPECT_TRUE(between.hiddenFromView);
    EXPECT_FALSE(beside.hiddenFromView);
    EXPECT_FALSE(carried.hiddenFromView) << "the target's own parts stay";
    EXPECT_FALSE(underfoot.hiddenFromView) << "what lies right at the target stays";
    EXPECT_TRUE(between.enabled()) << "the game's own switch is left alone";
    ASSERT_EQ(sight.hidden().size(), 1u);

    // Out of the line's way, Blade must be shown again by the next call, and the list emptied with
    // it.
    between.transform().SetPosition(Vector3(-4.0f, 2.9f, -5.0f));
    sight.Clear();
    EXPECT_FALSE(between.hiddenFromView);
    EXPECT_TRUE(sight.hidden().empty());
}

TEST(SightLine, SegmentAgainstBoxTable) {
    struct Row {
        Vector3 from, to;
        bool crosses;
    };
    // With the slack of 0.25 the box reaches from -1.25 to 1.25, so a line at y = 1.2 crosses and
    // one at y = 2 misses.
    const Vector3 lo(-1.0f), hi(1.0f);
    for (Row r : {Row{Vector3(-5, 0, 0), Vector3(5, 0, 0), true}, Row{Vector3(-5, 2, 0), Vector3(5, 2, 0), false},
                  Row{Vector3(-5, 1.2f, 0), Vector3(5, 1.2f, 0), true},  // within the grown box
                  Row{Vector3(-5, 0, 0), Vector3(-2, 0, 0), false},      // stops short
                  Row{Vector3(0, 0, 0), Vector3(0, 0, 0.5f), true},      // inside
                  Row{Vector3(-3, -3, 0), Vector3(3, 3, 0), true}}) {
        EXPECT_EQ(SightLine::SegmentCrosses(r.from, r.to, lo, hi, 0.25f), r.crosses)
            << r.from.x << "," << r.from.y << " -> " << r.to.x << "," << r.to.y;
    }
}

}  // namespace engine
