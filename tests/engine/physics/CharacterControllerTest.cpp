/*
 * Tests how a character controller moves through a scene: it falls, slides, steps, climbs, reports
 * what it hits and copes with bad values. A test places boxes, adds a controller by the position
 * of its feet, makes one or more moves and then checks position, velocity, flags and logged
 * contacts. The capsule's centre is 1 unit above its feet and its radius is 0.5, from which many
 * expected numbers follow. Hits reach the components beside the controller during the move itself,
 * while the trigger logs are read after a PhysicsStep.
 */
#include "PhysicsTestScene.h"

#include "engine/core/Log.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshPrimitives.h"

#include <cmath>
#include <optional>

namespace physics_test {
namespace {

/// The physics scene, with the contact log registered as a component type.
class ControllerTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        TypeRegistry::Shared().Component<ContactLog>("ContactLog");
    }
};

TEST_F(ControllerTest, DroppedOntoABoxItEndsGroundedRestingOnTop) {
    Box("Ground", {0, -0.5f, 0}, {10, 1, 10});  // top at y = 0
    CharacterController& cc = Controller("Player", {0, 3, 0});
    // Zero input still falls, as SimpleMove adds gravity itself. The fall speed builds up over the
    // calls, so it takes many of them to cover the 3 units.
    for (int i = 0; i < 60; ++i) cc.SimpleMove({0, 0, 0});
    EXPECT_TRUE(cc.isGrounded());
    EXPECT_TRUE(HasFlag(cc.collisionFlags(), CollisionFlags::Below));
    EXPECT_GE(Feet(cc), 0.0f);
    EXPECT_LE(Feet(cc), cc.skinWidth + 1e-4f);
    // The speed gained in the fall must be gone once the floor holds the capsule.
    EXPECT_NEAR(cc.velocity().y, 0.0f, 0.5f);
    // Standing still on level ground: walking keeps it grounded and at the same height.
    float before = Feet(cc);
    for (int i = 0; i < 10; ++i) cc.Move({0.1f, 0, 0});
    EXPECT_TRUE(cc.isGrounded());
    EXPECT_NEAR(Feet(cc), before, 1e-3f);
    EXPECT_NEAR(cc.transform().position().x, 1.0f, 1e-3f);
}

TEST_F(ControllerTest, WalkingIntoAWallSlidesAlongItAndReportsIt) {
    Box("Ground", {0, -0.5f, 0}, {40, 1, 40});
    BoxCollider& wall = Box("Wall", {2.5f, 1, 0}, {1, 2, 40});  // face at x = 2
    CharacterController& cc = Controller("Player", {0, 0.01f, 0});
    auto& log = cc.sceneObject().AddComponent<ContactLog>();
    // Asks for 6 units towards the wall and 6 along it, with a small push down that keeps it in
    // contact with the ground.
    for (int i = 0; i < 30; ++i) cc.Move({0.2f, -0.05f, 0.2f});
    Vector3 p = cc.transform().position();
    EXPECT_LE(p.x, 2.0f - cc.radius + 1e-3f);
    // The capsule may stop short of the wall by up to the skin width, so the resting x lies in a
    // narrow band below 2 - radius.
    EXPECT_GE(p.x, 2.0f - cc.radius - cc.skinWidth - 1e-3f);
    EXPECT_NEAR(p.z, 30 * 0.2f, 0.05f);  // sliding loses nothing along the wall
    ASSERT_GT(log.Count("hit Wall"), 0);
    const ControllerColliderHit* wallHit = nullptr;
    // Keeps the last hit on the wall; ground hits are in the same list.
    for (auto& h : log.hits)
        if (h.collider == &wall) wallHit = &h;
    ASSERT_NE(wallHit, nullptr);
    EXPECT_EQ(wallHit->controller, &cc);
    EXPECT_EQ(wallHit->sceneObject, &wall.sceneObject());
    // The normal points from the wall back to the controller, which stands on the -x side.
    EXPECT_NEAR(wallHit->normal.x, -1.0f, 1e-3f);
    EXPECT_NEAR(wallHit->point.x, 2.0f, 1e-2f);
    EXPECT_TRUE(HasFlag(cc.collisionFlags(), CollisionFlags::Sides));
}

TEST_F(ControllerTest, RunsOverTheSeamsOfATiledFloorWithoutCatching) {
    // Tiles one unit long in a row from z = 0 to 40, so there is a seam at every whole z.
    for (int i = 0; i < 40; ++i) Box("Tile", {0, -0.5f, i + 0.5f}, {4, 1, 1});
    CharacterController& cc = Controller("Player", {0, 0.01f, 0.5f});
    // The runner's own loop: input only while grounded, gravity only while in the air.
    Vector3 velocity(0.0f);
    // The most negative vertical speed seen. Losing the floor at a seam would start a fall and
    // show up here, even if the controller landed again before the end.
    float lowest = 0.0f;
    for (int frame = 0; frame < 150; ++frame) {
        float dt = Time::deltaTime;
        // Grounded frames overwrite the whole velocity, which also clears any fall speed. The move
        // then has no downward part, so the controller must find the floor without being pushed
        // into it.
        if (cc.isGrounded()) velocity = Vector3(0.3f, 0, 6);
        velocity.y -= cc.isGrounded() ? 0.0f : 9.8f * dt;
        cc.Move(velocity * dt);
        lowest = std::min(lowest, cc.velocity().y);
    }
    // 150 frames at speed 6, with 5 percent allowed for the start; catching on a seam would cost
    // more than that.
    EXPECT_GT(cc.transform().position().z, 0.5f + 0.95f * 150 * 6 * Time::deltaTime);
    EXPECT_GT(lowest, -1.0f);
    EXPECT_NEAR(Feet(cc), 0.0f, cc.skinWidth + 1e-3f);
}

TEST_F(ControllerTest, EachColliderIsReportedOncePerMove) {
    Box("Ground", {0, -0.5f, 0}, {40, 1, 40});
    Box("Wall", {1.5f, 1, 0}, {1, 2, 40});
    CharacterController& cc = Controller("Player", {0, 0.01f, 0});
    auto& log = cc.sceneObject().AddComponent<ContactLog>();
    cc.Move({3, -0.1f, 0});  // several sweeps against the wall and the ground in one move
    // Contacts are gathered per move, so touching the same collider in several sweeps must not
    // call the listener again.
    EXPECT_EQ(log.Count("hit Wall"), 1);
    EXPECT_EQ(log.Count("hit Ground"), 1);
}

TEST_F(ControllerTest, FastFallsDoNotTunnelThroughThinFloors) {
    // The floor is 0.1 thick with its top at y = 0. The faster the fall, the further one move
    // reaches past it, so checking just the end position would miss the floor.
    for (float speed : {30.0f, 120.0f, 600.0f}) {
        SCOPED_TRACE(speed);
        // A scene for each speed, so that no floor or player from the round before is in the way.
        Scene local;
        SceneObject& floor = local.CreateObject("Floor");
        floor.transform().SetPosition({0, -0.05f, 0});
        floor.AddComponent<BoxCollider>().size = {4, 0.1f, 4};
        SceneObject& player = local.CreateObject("Player");
        player.transform().SetPosition({0, 11, 0});
        auto& cc = player.AddComponent<CharacterController>();
        for (int i = 0; i < 90; ++i) cc.Move({0, -speed * Time::deltaTime, 0});
        // The position is the capsule's centre; taking off 1 gives its feet, which started 10
        // units up.
        EXPECT_GE(player.transform().position().y - 1.0f, 0.0f);
        EXPECT_TRUE(cc.isGrounded());
    }
}

TEST_F(ControllerTest, VelocityIsTheActualShortenedDisplacement) {
    Box("Wall", {1.5f, 0, 0}, {1, 4, 4});  // face at x = 1
    CharacterController& cc = Controller("Player", {0, -1, 0});  // centre at the origin, no ground
    // Without a skin the capsule can touch the face, which leaves a distance that follows from the
    // radius alone.
    cc.skinWidth = 0.0f;
    Vector3 before = cc.transform().position();
    CollisionFlags flags = cc.Move({2, 0, 0});
    Vector3 moved = cc.transform().position() - before;
    EXPECT_NEAR(moved.x, 0.5f, 3e-3f);  // radius 0.5 stops it half a unit short of the face
    // Of the 2 units asked for, about 0.5 was covered, and the velocity is worked out from that.
    EXPECT_NEAR(cc.velocity().x, moved.x / Time::deltaTime, 1e-3f);
    EXPECT_NEAR(cc.velocity().y, moved.y / Time::deltaTime, 1e-3f);
    // Compares the whole value, so a stray Below or Above flag fails too.
    EXPECT_EQ(flags, CollisionFlags::Sides);
    EXPECT_FALSE(cc.isGrounded());
}

TEST_F(ControllerTest, TeleportByDisablingLeavesNoHitAndNoTrigger) {
    Box("Ground", {0, -0.5f, 0}, {10, 1, 40});
    Box("Wall", {0, 1, 5}, {10, 2, 1});
    BoxCollider& gate = Box("Gate", {0, 1, 3}, {10, 2, 0.2f}, true);
    auto& gateLog = gate.sceneObject().AddComponent<ContactLog>();
    CharacterController& cc = Controller("Player", {0, 0.01f, 0});
    auto& log = cc.sceneObject().AddComponent<ContactLog>();
    cc.SimpleMove({0, 0, 0});
    // Forgets the ground hits from settling.
    log.lines.clear();

    cc.SimpleMove({0, 0, 0});
    // Disabling takes the controller out of the world, so the jump is no move: nothing is swept
    // between z = 0 and 10, where the gate and the wall stand. Enabling it again starts from the
    // new place.
    cc.SetEnabled(false);
    // The centre's height for feet at 0.01, the same as at the start.
    cc.transform().SetPosition({0, 1.01f, 10});
    cc.SetEnabled(true);
    cc.SimpleMove({0, 0, 0});
    PhysicsStep();

    EXPECT_NEAR(cc.transform().position().z, 10.0f, 1e-4f);
    EXPECT_EQ(log.Count("hit Wall"), 0);
    EXPECT_TRUE(gateLog.lines.empty());
    EXPECT_TRUE(cc.isGrounded());
}

/// Hides what it touches when that is named "Pickup", as the runner collects a diamond; with
/// `teleportTo` set it also puts its controller there from inside the hit.
class Collector : public Component {
public:
    std::vector<std::string> hits;
    std::optional<Vector3> teleportTo;
    void OnControllerHit(const ControllerColliderHit& hit) override {
        // Recorded before the early return, so the ground and the wall are listed too and the
        // order of hits can be checked.
        hits.push_back(hit.sceneObject->name);
        if (hit.sceneObject->name != "Pickup") return;
        // Switches the collider off while the move that reported it is still running. That is the
        // case under test: the controller must take the rest of its way as if the pickup were
        // gone.
        hit.sceneObject->SetActive(false);
        if (teleportTo) transform().SetPosition(*teleportTo);
    }
};

struct PickupCase {
    const char* name;
    bool wall;      // a wall stands right behind the pickup
    bool teleport;  // the hit also moves the controller
    float endZ;     // where the controller's centre ends
    std::vector<std::string> hits;
    std::vector<std::string> zone;  // what a trigger the first way ended in heard
};

void PrintTo(const PickupCase& c, std::ostream* os) { *os << c.name; }

class ControllerPickupTest : public ControllerTest, public ::testing::WithParamInterface<PickupCase> {};

TEST_P(ControllerPickupTest, APickupSwitchedOffByItsHitDoesNotStopTheMoveThatTouchedIt) {
    const PickupCase& c = GetParam();
    // Everything is in place before the one Move, as the expected hits and zone lines describe
    // that move alone.
    Box("Ground", {0, -0.5f, 0}, {10, 1, 40});
    SceneObject& pickup = scene.CreateObject("Pickup");
    // The radii add up to 0.5 + 0.45 = 0.95 and the axes are 0.3 apart, so contact comes about
    // sqrt(0.95² - 0.3²) = 0.9 before z = 1.2. The stopped way ends near z = 0.3 with the
    // capsule's front at 0.8.
    pickup.transform().SetPosition({0.3f, 1, 1.2f});  // off the capsule's axis: its hit pushes sideways
    pickup.AddComponent<SphereCollider>().radius = 0.45f;
    if (c.wall) Box("Wall", {0, 1, 2.5f}, {10, 2, 1});  // face at z = 2
    // Spans z = 2.75 to 2.85. A capsule ending at z = 3 covers 2.5 to 3.5 and is in it; one
    // stopped by the wall has its front at 2.
    auto& gateLog = Box("Gate", {0, 1, 2.8f}, {10, 2, 0.1f}, true).sceneObject().AddComponent<ContactLog>();
    // From z = 0.6 to 1.2: the way stopped by the pickup ends in it, the way made again goes on.
    auto& zoneLog = Box("Zone", {0, 1, 0.9f}, {10, 2, 0.6f}, true).sceneObject().AddComponent<ContactLog>();
    CharacterController& cc = Controller("Player", {0, 0.01f, 0});
    auto& collector = cc.sceneObject().AddComponent<Collector>();
    if (c.teleport) collector.teleportTo = Vector3(0, 1.01f, 20);

    cc.Move({0, -0.02f, 3});
    PhysicsStep();

    EXPECT_FALSE(pickup.activeSelf());
    EXPECT_EQ(collector.hits, c.hits);
    // Against the wall the capsule may stay a skin width short; on the open track the full way
    // must be covered.
    EXPECT_NEAR(cc.transform().position().z, c.endZ, c.wall ? cc.skinWidth + 2e-3f : 1e-3f);
    // The sideways push from the sphere must not survive once the sphere is switched off.
    EXPECT_NEAR(cc.transform().position().x, 0.0f, 1e-3f);
    // The gate lies on the way only when nothing stops the move before it.
    EXPECT_EQ(gateLog.Count("enter Player"), c.wall || c.teleport ? 0 : 1);
    // At z = 3 the capsule's back is at 2.5, past the zone's end at 1.2, so it entered and left.
    // Behind the wall's stop at 1.5 its back is at 1.0, still inside, so there is no exit.
    EXPECT_EQ(zoneLog.lines, c.zone);
}

INSTANTIATE_TEST_SUITE_P(Pickups, ControllerPickupTest,
                         ::testing::Values(PickupCase{"OpenTrack", false, false, 3.0f, {"Ground", "Pickup"},
                                                      {"enter Player", "exit Player"}},
                                           PickupCase{"WallBehind", true, false, 2.0f - 0.5f, {"Ground", "Pickup", "Wall"},
                                                      {"enter Player"}},
                                           PickupCase{"HitMovesTheController", false, true, 20.0f, {"Ground", "Pickup"},
                                                      {"enter Player", "exit Player"}}),
                         [](const ::testing::TestParamInfo<PickupCase>& info) { return std::string(info.param.name); });

TEST_F(ControllerTest, MovingTheTransformOfAnEnabledControllerIsHonoured) {
    CharacterController& cc = Controller("Player", {0, 0, 0});
    // No disabling this time: the next move must start from the transform and not from a position
    // the controller remembers, giving 5 + 1 = 6.
    cc.transform().SetPosition({5, 5, 5});
    cc.Move({1, 0, 0});
    EXPECT_NEAR(cc.transform().position().x, 6.0f, 1e-4f);
}

TEST_F(ControllerTest, MeshColliderAddedAtRunTimeIsHitByTheNextMoveAndGoneAfterItsDestroy) {
    CharacterController& cc = Controller("Player", {0, -1, 0});
    auto& log = cc.sceneObject().AddComponent<ContactLog>();
    SceneObject& canvas = scene.CreateObject("Canvas");
    canvas.transform().SetPosition({0, 0, 2});
    canvas.transform().SetLocalScale({10, 10, 1});
    // Shows that the object alone is no obstacle, and leaves the controller at z = 0.5.
    cc.Move({0, 0, 0.5f});
    EXPECT_TRUE(log.hits.empty());

    auto& mc = canvas.AddComponent<MeshCollider>();
    mc.mesh = MeshPrimitives::Quad();  // faces the controller across z = 2
    // Would end at z = 3.5, but the quad stops it near 1.5.
    cc.Move({0, 0, 3});
    EXPECT_EQ(log.Count("hit Canvas"), 1);
    EXPECT_NEAR(cc.transform().position().z, 2.0f - cc.radius - cc.skinWidth, 3e-3f);

    scene.Destroy(mc);
    // Destroy just marks the component; it is this call that takes it out, so it must come before
    // the next move.
    scene.ApplyDestroys();
    log.lines.clear();
    cc.Move({0, 0, 3});
    EXPECT_EQ(log.Count("hit Canvas"), 0);
    // From about 1.5 the same 3 units now go through to about 4.5.
    EXPECT_GT(cc.transform().position().z, 3.0f);
}

struct LedgeCase {
    float height;
    bool climbs;
};

class ControllerStepTest : public PhysicsTest, public ::testing::WithParamInterface<LedgeCase> {};

TEST_P(ControllerStepTest, StepsOntoLedgesUpToTheStepOffset) {
    const LedgeCase c = GetParam();
    Box("Ground", {0, -0.5f, 0}, {10, 1, 40});
    // Raised by half its height so that its base sits on the ground and its top is at c.height.
    Box("Ledge", {0, c.height * 0.5f, 4}, {10, c.height, 4});  // from z = 2 to 6
    CharacterController& cc = Controller("Player", {0, 0.01f, 0});
    for (int i = 0; i < 40; ++i) cc.SimpleMove({0, 0, 3});
    float z = cc.transform().position().z;
    if (c.climbs) {
        EXPECT_GT(z, 2.5f);
        EXPECT_NEAR(Feet(cc), c.height, cc.skinWidth + 1e-3f);
        // Never faster than a fall downwards, whatever the step did.
        EXPECT_GT(cc.velocity().y, -5.0f);
    } else {
        // A ledge that is too high acts as a wall, so the centre stays a radius before z = 2.
        EXPECT_LT(z, 2.0f - cc.radius + 1e-3f);
        EXPECT_LT(Feet(cc), 0.1f);
    }
}

// 0.25 and 0.5 lie on either side of the controller's step offset, which the test leaves as it is.
INSTANTIATE_TEST_SUITE_P(Ledges, ControllerStepTest,
                         ::testing::Values(LedgeCase{0.1f, true}, LedgeCase{0.25f, true}, LedgeCase{0.5f, false},
                                           LedgeCase{1.0f, false}));

struct RampCase {
    float degrees;
    bool climbs;
};

class ControllerSlopeTest : public PhysicsTest, public ::testing::WithParamInterface<RampCase> {};

TEST_P(ControllerSlopeTest, WalksUpSlopesUpToTheSlopeLimit) {
    const RampCase c = GetParam();
    Box("Ground", {0, -0.5f, 0}, {10, 1, 60});
    // A long thin ramp rising along +z from z = 2.
    SceneObject& ramp = scene.CreateObject("Ramp");
    float length = 20.0f;
    float a = glm::radians(c.degrees);
    // The negative pitch lifts the end towards +z.
    ramp.transform().SetRotation(Math::Euler(-c.degrees, 0, 0));
    // Puts the middle of the ramp's lower end at z = 2, y = -0.05, so there is no lip to climb.
    // For 20 degrees the centre goes to y = 3.42 - 0.05 = 3.37 and z = 2 + 9.40 = 11.40.
    ramp.transform().SetPosition({0, std::sin(a) * length * 0.5f - 0.05f, 2 + std::cos(a) * length * 0.5f});
    ramp.AddComponent<BoxCollider>().size = {10, 0.1f, length};
    CharacterController& cc = Controller("Player", {0, 0.01f, 0});
    // With stepping off, just the slope limit decides whether it gets up; steps could otherwise
    // carry it up a steep ramp.
    cc.stepOffset = 0.0f;
    for (int i = 0; i < 60; ++i) cc.SimpleMove({0, 0, 3});
    if (c.climbs)
        EXPECT_GT(Feet(cc), 1.0f);
    else
        EXPECT_LT(Feet(cc), 0.3f);
}

// 40 and 55 degrees lie on either side of the slope limit.
INSTANTIATE_TEST_SUITE_P(Ramps, ControllerSlopeTest,
                         ::testing::Values(RampCase{20, true}, RampCase{40, true}, RampCase{55, false},
                                           RampCase{70, false}));

TEST_F(ControllerTest, ACapsulePlacedInsideASolidIsPushedOut) {
    Box("Block", {0, 0, 0}, {2, 2, 2});
    CharacterController& cc = Controller("Player", {0.9f, -1, 0});  // centre 0.9 into the block's side
    // Even a zero move resolves an overlap. The nearest way out is through the side at x = 1, only
    // 0.1 away, and clearing it takes the centre to 1 + 0.5 = 1.5.
    cc.Move({0, 0, 0});
    EXPECT_GE(cc.transform().position().x, 1.0f + cc.radius - 1e-3f);
}

TEST_F(ControllerTest, SimpleMoveFallsUnderGravityAndIgnoresVerticalSpeed) {
    CharacterController& cc = Controller("Player", {0, 100, 0});
    // The upward 50 must be dropped. Were it used, the controller would climb and the velocity
    // check below would fail.
    for (int i = 0; i < 30; ++i) cc.SimpleMove({1, 50, 0});
    // Gravity adds up once per call, giving 30 steps of it.
    EXPECT_NEAR(cc.velocity().y, world.gravity.y * 30 * Time::deltaTime, 1e-2f);
    EXPECT_NEAR(cc.velocity().x, 1.0f, 1e-4f);
    EXPECT_LT(Feet(cc), 100.0f);
}

TEST_F(ControllerTest, ADisabledControllerDoesNotMoveAndIsNotHit) {
    CharacterController& cc = Controller("Player", {0, 0, 0});
    cc.SetEnabled(false);
    EXPECT_EQ(cc.Move({1, 0, 0}), CollisionFlags::None);
    EXPECT_EQ(cc.transform().position().x, 0.0f);
    RaycastHit hit;
    // At y = 1 the ray would go through the middle of the capsule if it were still in the world.
    EXPECT_FALSE(world.Raycast({-5, 1, 0}, {1, 0, 0}, 10, hit));
}

TEST_F(ControllerTest, BadDataIsLoggedOnceAndNeverCrashes) {
    LogCapture capture;
    Box("Ground", {0, -0.5f, 0}, {10, 1, 10});
    CharacterController& flat = Controller("Flat", {0, 0.01f, 0});
    flat.radius = 0.0f;
    for (int i = 0; i < 3; ++i) flat.Move({0.1f, 0, 0});  // moves, but collides with nothing
    EXPECT_NEAR(flat.transform().position().x, 0.3f, 1e-4f);

    CharacterController& cc = Controller("Player", {3, 0.01f, 0});
    const float nan = std::nanf("");
    // A NaN move must leave the position exactly as it was, since a single NaN in the transform
    // would spoil every later move.
    for (int i = 0; i < 3; ++i) cc.Move({nan, 0, 0});
    EXPECT_EQ(cc.transform().position().x, 3.0f);

    int errors = 0;
    for (auto& line : capture.lines) errors += line.level == LogLevel::Error ? 1 : 0;
    // One for each controller, although each made three bad moves.
    EXPECT_EQ(errors, 2);
    EXPECT_TRUE(capture.ContainsFragment("\"Flat\""));
    EXPECT_TRUE(capture.ContainsFragment("\"Player\""));
}

}  // namespace
}  // namespace physics_test
