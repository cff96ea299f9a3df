/*
 * Tests how colliders take their shape from their fields and transforms, and how rays, sphere
 * overlaps and debug lines see them. A test sets up objects in the fixture's scene and asks the
 * physics world about them, often with no PhysicsStep between, so a query must pick up changes by
 * itself. Many expected distances are the gap from the ray's start to the near face of a shape.
 * Bad shapes are fed in as parameters and must be logged once and left out of the world.
 */
#include "PhysicsTestScene.h"

#include "engine/core/Log.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshPrimitives.h"

#include <cmath>
#include <functional>

namespace physics_test {
namespace {

using ColliderTest = PhysicsTest;

// Gives -1 for a miss, so a check for less than 0 means that the ray hit nothing.
float RayDistance(Vector3 origin, Vector3 direction, QueryTriggerInteraction q = QueryTriggerInteraction::Collide) {
    RaycastHit hit;
    return Physics::Raycast(origin, direction, 100, hit, q) ? hit.distance : -1.0f;
}

struct ShapeCase {
    const char* name;
    // Adds the collider and sets it up; it may also move the object, as the mesh cases do.
    std::function<void(SceneObject&)> add;
    float halfWidth;  // the shape's extent along x from its centre, for a scale of 2 on the object
};

class ColliderShapeTest : public PhysicsTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(ColliderShapeTest, ShapesFollowTheirTransformsWithScaleAndCentre) {
    SceneObject& parent = scene.CreateObject("Parent");
    // A child, so that moving the parent later tests whether the collider follows a change higher
    // up in the hierarchy.
    SceneObject& o = scene.CreateObject("Shape", &parent);
    // The scale also applies to the centre: 1 local unit up becomes y = 2, the height of the rays.
    o.transform().SetLocalScale({2, 2, 2});
    GetParam().add(o);
    // Rays along x at the height of the shape's centre, which sits 1 local unit up.
    EXPECT_NEAR(RayDistance({-10, 2, 0}, {1, 0, 0}), 10 - GetParam().halfWidth, 2e-3f);
    // Nothing tells the collider about the move. The old ray must miss and the one shifted by 5
    // must hit at the same distance as before.
    parent.transform().SetPosition({0, 0, 5});
    EXPECT_LT(RayDistance({-10, 2, 0}, {1, 0, 0}), 0.0f);
    EXPECT_NEAR(RayDistance({-10, 2, 5}, {1, 0, 0}), 10 - GetParam().halfWidth, 2e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ColliderShapeTest,
    ::testing::Values(
        ShapeCase{"Box",
                  [](SceneObject& o) {
                      auto& c = o.AddComponent<BoxCollider>();
                      // Half of 1 times the scale of 2 gives 1. The 3 along z would show up as a
                      // half width of 3 if the axes were mixed up.
                      c.size = {1, 1, 3};
                      c.center = {0, 1, 0};
                  },
                  1.0f},
        ShapeCase{"Sphere",
                  [](SceneObject& o) {
                      auto& c = o.AddComponent<SphereCollider>();
                      c.radius = 0.75f;
                      c.center = {0, 1, 0};
                  },
                  1.5f},
        ShapeCase{"CapsuleAlongX",
                  [](SceneObject& o) {
                      auto& c = o.AddComponent<CapsuleCollider>();
                      c.radius = 0.25f;
                      // The height includes the round ends, so half of it times the scale gives 3;
                      // the radius adds nothing on top.
                      c.height = 3;
                      c.axis = 0;
                      c.center = {0, 1, 0};
                  },
                  3.0f},
        ShapeCase{"Mesh",
                  [](SceneObject& o) {
                      auto& c = o.AddComponent<MeshCollider>();
                      c.mesh = MeshPrimitives::Cube();
                      // A mesh collider has no centre to set here, so the object itself goes up to
                      // the height of the rays.
                      o.transform().SetLocalPosition({0, 2, 0});
                  },
                  1.0f},
        ShapeCase{"ConvexMesh",
                  [](SceneObject& o) {
                      auto& c = o.AddComponent<MeshCollider>();
                      c.mesh = MeshPrimitives::Cube();
                      c.convex = true;
                      o.transform().SetLocalPosition({0, 2, 0});
                  },
                  1.0f}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

TEST_F(ColliderTest, RaycastFindsTheClosestAndCanIgnoreTriggers) {
    Box("Far", {0, 0, 10}, {2, 2, 2});
    Box("Near", {0, 0, 5}, {2, 2, 2}, true);
    RaycastHit hit;
    // The direction has length 2 on purpose. The distance must still come out as 4 world units,
    // the near face of a box from z = 4 to 6, and not as 2 steps of the direction.
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 2}, 100, hit));
    EXPECT_EQ(hit.sceneObject->name, "Near");
    EXPECT_NEAR(hit.distance, 4.0f, 1e-3f);
    EXPECT_NEAR(hit.point.z, 4.0f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
    // The trigger in front is passed over and the ray goes on to the solid box behind it.
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, hit, QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.sceneObject->name, "Far");
    // Ends just short of the face at z = 4.
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 3.9f));
    // A zero direction cannot be normalised, so it has to count as a miss.
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 0}, 100));
}

TEST_F(ColliderTest, RotationTurnsTheBox) {
    BoxCollider& box = Box("Plank", {0, 0, 0}, {4, 0.2f, 0.2f});
    EXPECT_NEAR(RayDistance({-10, 0, 0}, {1, 0, 0}), 8.0f, 1e-3f);
    // A quarter turn about y swaps the long side from x to z. Along x the ray now meets the thin
    // side at 10 - 0.1 = 9.9, and along z the end at 10 - 2 = 8.
    box.transform().SetRotation(Math::Euler(0, 90, 0));
    EXPECT_NEAR(RayDistance({-10, 0, 0}, {1, 0, 0}), 9.9f, 1e-3f);
    EXPECT_NEAR(RayDistance({0, 0, -10}, {0, 0, 1}), 8.0f, 1e-3f);
}

TEST_F(ColliderTest, OnlyActiveObjectsWithEnabledCollidersTakePart) {
    BoxCollider& box = Box("Box", {0, 0, 5}, {2, 2, 2});
    EXPECT_EQ(world.colliderCount(), 1);
    box.SetEnabled(false);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
    box.SetEnabled(true);
    // The collider itself stays enabled here: an inactive object is enough to take it out, and
    // activating the object brings it back.
    box.sceneObject().SetActive(false);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
    box.sceneObject().SetActive(true);
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
    scene.Destroy(box.sceneObject());
    // The object goes away here and not in Destroy, so the checks have to follow this call.
    scene.ApplyDestroys();
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
    EXPECT_EQ(world.colliderCount(), 0);
}

TEST_F(ColliderTest, ChangedSizesTakeEffect) {
    BoxCollider& box = Box("Box", {0, 0, 5}, {2, 2, 2});
    EXPECT_NEAR(RayDistance({0, 0, 0}, {0, 0, 1}), 4.0f, 1e-3f);
    // A plain field write with no call to announce it; the next query must notice. The near face
    // moves to 5 - 3 = 2.
    box.size = {2, 2, 6};
    EXPECT_NEAR(RayDistance({0, 0, 0}, {0, 0, 1}), 2.0f, 1e-3f);
    EXPECT_NEAR(box.bounds().size().z, 6.0f, 1e-3f);
}

TEST_F(ColliderTest, OverlapSphereListsWhatItTouches) {
    Box("A", {0, 0, 0}, {1, 1, 1});
    Box("B", {1.4f, 0, 0}, {1, 1, 1}, true);
    Box("C", {5, 0, 0}, {1, 1, 1});
    auto names = [](const std::vector<Collider*>& cs) {
        std::vector<std::string> out;
        for (Collider* c : cs) out.push_back(c->sceneObject().name);
        return out;
    };
    // The sphere spans x = 0.2 to 1.0, while A ends at 0.5 and B starts at 0.9. The comparison
    // also fixes the order, A before B.
    EXPECT_EQ(names(Physics::OverlapSphere({0.6f, 0, 0}, 0.4f)), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(names(Physics::OverlapSphere({0.6f, 0, 0}, 0.4f, QueryTriggerInteraction::Ignore)),
              std::vector<std::string>{"A"});
    // Spans 2.5 to 3.5, in the gap between B's end at 1.9 and C's start at 4.5.
    EXPECT_TRUE(Physics::OverlapSphere({3, 0, 0}, 0.5f).empty());
}

TEST_F(ColliderTest, MeshColliderUsesTheMeshFilterWhenItHasNoMeshOfItsOwn) {
    SceneObject& o = scene.CreateObject("Floor");
    o.AddComponent<MeshFilter>().sharedMesh = MeshPrimitives::Plane();
    o.AddComponent<MeshCollider>();
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({1, 5, 1}, {0, -1, 0}, 10, hit));
    EXPECT_NEAR(hit.distance, 5.0f, 1e-3f);
    // Either side of the plane will do, so the sign of the normal is left open.
    EXPECT_NEAR(std::abs(hit.normal.y), 1.0f, 1e-3f);
}

TEST_F(ColliderTest, ChangingTheMeshRebuildsTheCollider) {
    auto mesh = MeshPrimitives::Cube();
    SceneObject& o = scene.CreateObject("Shape");
    o.AddComponent<MeshCollider>().mesh = mesh;
    EXPECT_NEAR(RayDistance({-10, 0, 0}, {1, 0, 0}), 9.5f, 1e-3f);
    std::vector<Vector3> v = mesh->vertices();
    for (Vector3& p : v) p *= 2.0f;
    // The collider holds the same mesh, so it must notice new vertices behind an unchanged
    // pointer. The half width grows from 0.5 to 1 and the distance drops from 9.5 to 9.
    mesh->SetVertices(v);
    EXPECT_NEAR(RayDistance({-10, 0, 0}, {1, 0, 0}), 9.0f, 1e-3f);
}

struct BadShape {
    const char* name;
    std::function<void(SceneObject&)> add;
};

class ColliderBadDataTest : public PhysicsTest, public ::testing::WithParamInterface<BadShape> {};

TEST_P(ColliderBadDataTest, IsLoggedOnceAndTakesNoPart) {
    LogCapture capture;
    SceneObject& o = scene.CreateObject("Broken");
    o.SetActive(false);  // as loading does: fields are set before the collider joins
    GetParam().add(o);
    // The broken collider tries to join here, after the log capture has started.
    o.SetActive(true);
    Box("Ground", {0, -5, 0}, {10, 1, 10});
    CharacterController& cc = Controller("Player", {0, 0, 0});
    // Goes through stepping, moving, both queries and the debug drawing three times, since each
    // may look at the collider again and must not log it again.
    for (int i = 0; i < 3; ++i) {
        PhysicsStep();
        cc.SimpleMove({0.1f, 0, 0});
        Physics::Raycast({-5, 0, 0}, {1, 0, 0});
        Physics::OverlapSphere({0, 0, 0}, 2);
        world.DebugLines();
    }
    int errors = 0;
    for (auto& line : capture.lines) errors += line.level == LogLevel::Error ? 1 : 0;
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(capture.ContainsFragment("\"Broken\""));
    // The ground and the controller; the broken collider is not counted.
    EXPECT_EQ(world.colliderCount(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ColliderBadDataTest,
    ::testing::Values(
        BadShape{"ZeroBox", [](SceneObject& o) { o.AddComponent<BoxCollider>().size = {1, 0, 1}; }},
        BadShape{"ZeroScale",
                 [](SceneObject& o) {
                     o.transform().SetLocalScale({0, 0, 0});
                     o.AddComponent<SphereCollider>();
                 }},
        BadShape{"NegativeRadius", [](SceneObject& o) { o.AddComponent<SphereCollider>().radius = -1; }},
        BadShape{"BadAxis", [](SceneObject& o) { o.AddComponent<CapsuleCollider>().axis = 3; }},
        BadShape{"NoMesh", [](SceneObject& o) { o.AddComponent<MeshCollider>(); }},
        BadShape{"EmptyMesh", [](SceneObject& o) { o.AddComponent<MeshCollider>().mesh = std::make_shared<Mesh>(); }},
        BadShape{"FlatConvexMesh",
                 [](SceneObject& o) {
                     auto& c = o.AddComponent<MeshCollider>();
                     c.mesh = MeshPrimitives::Quad();
                     // A flat quad encloses no volume, so it cannot form a convex solid.
                     c.convex = true;
                 }},
        BadShape{"NaNMesh",
                 [](SceneObject& o) {
                     auto mesh = MeshPrimitives::Cube();
                     std::vector<Vector3> v = mesh->vertices();
                     // One bad vertex is enough to refuse the whole mesh.
                     v[0].x = std::nanf("");
                     mesh->SetVertices(v);
                     o.AddComponent<MeshCollider>().mesh = mesh;
                 }},
        BadShape{"NaNPosition",
                 [](SceneObject& o) {
                     o.transform().SetPosition({std::nanf(""), 0, 0});
                     o.AddComponent<BoxCollider>();
                 }}),
    [](const ::testing::TestParamInfo<BadShape>& info) { return std::string(info.param.name); });

TEST_F(ColliderTest, ARepairedColliderJoinsAgain) {
    LogCapture capture;
    BoxCollider& box = Box("Box", {0, 0, 5}, {2, 0, 2});
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
    // Correcting the field is enough: a collider that was refused must be tried again once its
    // data changes, without being disabled and enabled.
    box.size = {2, 2, 2};
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
    EXPECT_TRUE(box.inWorld());
}

TEST_F(ColliderTest, InstantiatedCopiesCollideLikeTheirTemplate) {
    auto original = Scene::CreateTemplate("Crate");
    auto box = std::make_unique<BoxCollider>();
    box->size = {2, 2, 2};
    box->isTrigger = true;
    Scene::AddTemplateComponent(*original, std::move(box));
    EXPECT_FALSE(Physics::Raycast({0, 0, -10}, {0, 0, 1}));  // a template takes no part

    // The size has to come along with the copy: the near face is at 5 - 1 = 4, which is 14 from
    // the ray's start at -10.
    SceneObject& copy = scene.Instantiate(*original, {0, 0, 5}, Math::Identity());
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, -10}, {0, 0, 1}, 100, hit));
    EXPECT_EQ(hit.sceneObject, &copy);
    EXPECT_NEAR(hit.distance, 14.0f, 1e-3f);
    EXPECT_TRUE(hit.collider->isTrigger);
}

TEST_F(ColliderTest, DebugLinesOutlineEveryShapeByKind) {
    Box("Solid", {0, 0, 0}, {1, 1, 1});
    Box("Trigger", {3, 0, 0}, {1, 1, 1}, true);
    Controller("Player", {6, 0, 0});
    std::vector<PhysicsWorld::DebugLine> lines = world.DebugLines();
    int solid = 0, trigger = 0, controller = 0;
    for (auto& l : lines) {
        // The objects stand at x = 0, 3 and 6, so the middle of a line tells whose it is, with the
        // borders at 1.5 and 4.5.
        float x = (l.from.x + l.to.x) * 0.5f;
        if (x < 1.5f) {
            ++solid;
            EXPECT_EQ(l.color, lines.front().color);
        } else if (x < 4.5f) {
            ++trigger;
        } else {
            ++controller;
        }
    }
    EXPECT_EQ(solid, 12);  // a box's edges
    EXPECT_EQ(trigger, 12);
    EXPECT_GT(controller, 8);
    // Relies on the solid box's twelve lines coming first, which makes index 12 the first line of
    // the trigger.
    EXPECT_NE(lines.front().color, lines[12].color);
}

}  // namespace
}  // namespace physics_test
