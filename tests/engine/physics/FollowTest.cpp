// Colliders keep up with every way their placement or shape can change between two queries,
// though a query only looks at what changed.

#include "PhysicsTestScene.h"

#include "engine/physics/MeshCollider.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"

#include <functional>

namespace physics_test {
namespace {

// Adds a downward probe to the fixture, so the tests judge a collider's place by what a world
// query finds and not by reading the collider's own fields.
class FollowTest : public PhysicsTest {
protected:
    /// Where a ray straight down from high above `x` (at z = 0) first hits, or NaN.
    float HitHeight(float x) {
        RaycastHit hit;
        // The ray covers y from 50 down to -50, well around the heights 1 and 3 looked for. A miss
        // gives NaN, which fails EXPECT_NEAR whatever the tolerance, so a lost collider cannot
        // pass for a height.
        if (!world.Raycast({x, 50, 0}, {0, -1, 0}, 100, hit)) return std::nanf("");
        return hit.point.y;
    }
};

// The returned closure runs after `build` has ended, so it may refer to objects held by the scene
// but must copy any local it needs, as the mesh case does with its shared pointer.
struct Change {
    const char* name;
    /// Builds a scene whose collider top is at height 1 above x = 0, and returns the change that
    /// should lift that top to height 3 above x = 5.
    std::function<std::function<void()>(Scene&)> build;
};

class FollowChange : public FollowTest, public ::testing::WithParamInterface<Change> {};

TEST_P(FollowChange, NextQuerySeesIt) {
    std::function<void()> change = GetParam().build(scene);
    // This first query makes the world take in the old placement; without it the change would just
    // be part of the first look. ASSERT stops here when the scene itself was built wrong.
    ASSERT_NEAR(HitHeight(0), 1.0f, 1e-3f);
    change();
    EXPECT_NEAR(HitHeight(5), 3.0f, 1e-3f);
    // The old spot must be empty too, or a collider that answers in both places would pass.
    EXPECT_TRUE(std::isnan(HitHeight(0)));
}

// A unit box (top at 1) on "Parent/Child", both at the origin, with the box centred at y = 0.5.
BoxCollider& Nested(Scene& scene) {
    SceneObject& parent = scene.CreateObject("Parent");
    SceneObject& child = scene.CreateObject("Child", &parent);
    auto& box = child.AddComponent<BoxCollider>();
    box.center = {0, 0.5f, 0};
    return box;
}

INSTANTIATE_TEST_SUITE_P(
    Changes, FollowChange,
    ::testing::Values(
        Change{"ParentMoved",
               [](Scene& scene) {
                   Nested(scene);
                   // The box's own pose and fields stay untouched; the change reaches it through
                   // its parent. Centre 0.5 + 2 = 2.5, plus half the height, gives the top at 3.
                   return [&scene] { scene.Find("Parent")->transform().SetPosition({5, 2, 0}); };
               }},
        Change{"GrandparentMovedAfterChildQueried",
               [](Scene& scene) {
                   SceneObject& top = scene.CreateObject("Top");
                   BoxCollider& box = Nested(scene);
                   // "Top" is still at the origin here, so this step leaves the box where it was.
                   // The later move then comes from two levels above the box.
                   box.sceneObject().parent()->transform().SetParent(&top.transform());
                   return [&top] { top.transform().SetPosition({5, 2, 0}); };
               }},
        Change{"ReparentedKeepingLocalPose",
               [](Scene& scene) {
                   SceneObject& away = scene.CreateObject("Away");
                   away.transform().SetPosition({5, 2, 0});
                   BoxCollider& box = Nested(scene);
                   // With false the box keeps its local pose of zero, so taking "Away" as parent
                   // carries it to (5, 2, 0).
                   return [&box, &away] { box.transform().SetParent(&away.transform(), false); };
               }},
        Change{"CenterAssigned",
               [](Scene& scene) {
                   BoxCollider& box = Nested(scene);
                   return [&box] { box.center = {5, 2.5f, 0}; };
               }},
        Change{"CenterAddedTo",
               [](Scene& scene) {
                   BoxCollider& box = Nested(scene);
                   // Changes the centre in place, 0.5 + 2 = 2.5, which must be noticed just like a
                   // plain assignment.
                   return [&box] { box.center += Vector3(5, 2, 0); };
               }},
        Change{"SphereRadiusAssigned",
               [](Scene& scene) {
                   SceneObject& o = scene.CreateObject("Ball");
                   o.transform().SetPosition({5, 0, 0});
                   auto& ball = o.AddComponent<SphereCollider>();
                   SceneObject& step = scene.CreateObject("Step");
                   step.AddComponent<BoxCollider>().center = {0, 0.5f, 0};
                   // The grown ball spans x from 2 to 8 and tops out at 3, so it has no part in
                   // the reading at x = 0. The step gives the height of 1 there and has to go for
                   // that spot to read empty.
                   return [&ball, &step] {
                       ball.radius = 3.0f;
                       step.SetActive(false);
                   };
               }},
        Change{"MeshOfTheFilterEdited",
               [](Scene& scene) {
                   SceneObject& o = scene.CreateObject("Ground");
                   auto mesh = std::make_shared<Mesh>();
                   std::vector<Vector3> v;
                   // Bits 0, 1 and 2 of i choose x, y and z, which gives the corners of a unit box
                   // standing on y = 0: i = 3 is (0.5, 1, -0.5).
                   for (int i = 0; i < 8; ++i) v.emplace_back(i & 1 ? 0.5f : -0.5f, i & 2 ? 1.0f : 0.0f, i & 4 ? 0.5f : -0.5f);
                   mesh->SetVertices(std::vector<Vector3>(v));
                   o.AddComponent<MeshFilter>().sharedMesh = mesh;
                   o.AddComponent<MeshCollider>().convex = true;
                   // The same Mesh object gets new vertices, so neither the filter's pointer nor a
                   // field of the collider changes.
                   return [mesh] {
                       std::vector<Vector3> w = mesh->vertices();
                       for (Vector3& p : w) p += Vector3(5, 2, 0);
                       mesh->SetVertices(std::move(w));
                   };
               }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FollowTest, ObjectMovedThenDestroyedBeforeTheNextQuery) {
    BoxCollider& box = Nested(scene);
    ASSERT_NEAR(HitHeight(0), 1.0f, 1e-3f);
    SceneObject& parent = *box.sceneObject().parent();
    // Two moves with no query after them, so both are still waiting to be looked at when the
    // objects are destroyed.
    parent.transform().SetPosition({5, 2, 0});
    box.transform().SetLocalPosition({1, 0, 0});
    scene.Destroy(parent);
    scene.ApplyDestroys();
    // Destroying the parent takes the child and its box along, so neither the new place nor the
    // old one answers and the count drops to zero.
    EXPECT_TRUE(std::isnan(HitHeight(5)));
    EXPECT_TRUE(std::isnan(HitHeight(0)));
    EXPECT_EQ(world.colliderCount(), 0);
}

TEST_F(FollowTest, TriggerCarriedByAControllerMovesWithEachMove) {
    CharacterController& runner = Controller("Runner", {0, 0, 0});
    SceneObject& carried = scene.CreateObject("Carried", &runner.sceneObject());
    auto& zone = carried.AddComponent<BoxCollider>();
    zone.isTrigger = true;
    zone.size = {0.2f, 0.2f, 0.2f};
    carried.transform().SetLocalPosition({0, 3, 0});
    // A zone left one move behind would be 0.5 away from the probe, beyond the 0.1 half size plus
    // the 0.05 radius, so even the last move has to be followed.
    for (int i = 0; i < 10; ++i) runner.Move({0.5f, 0, 0});
    // Measured from where the runner really is, so the test does not depend on the distance
    // covered. The capsule ends 1 above that point and stays out of the probe at 3.
    auto found = world.OverlapSphere(runner.transform().position() + Vector3(0, 3, 0), 0.05f);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], &zone);
}

}  // namespace
}  // namespace physics_test
