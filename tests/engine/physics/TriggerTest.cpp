/*
 * Puts ContactLog components on objects, makes colliders meet, and compares the recorded lines
 * with the expected enter, exit and collision reports. Reports arise in two places: inside
 * CharacterController::Move, for triggers along the path, and in PhysicsStep, for colliders that
 * were moved, switched off or placed by hand. A pair that stays in touch must be reported once, so
 * several tests run an extra step and expect no new line. The parameterised part covers the ways a
 * trigger can go away while a controller stands in it.
 */
#include "PhysicsTestScene.h"

#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

namespace physics_test {
namespace {

using TriggerTest = PhysicsTest;

TEST_F(TriggerTest, AFastControllerGetsExactlyOneEnterAndExitFromAThinTrigger) {
    Box("Ground", {0, -0.5f, 0}, {10, 1, 40});
    BoxCollider& gate = Box("Gate", {0, 1, 5}, {10, 2, 0.05f}, true);
    auto& gateLog = gate.sceneObject().AddComponent<ContactLog>();
    CharacterController& cc = Controller("Player", {0, 0.01f, 0});
    auto& playerLog = cc.sceneObject().AddComponent<ContactLog>();
    for (int frame = 0; frame < 20; ++frame) {
        PhysicsStep();
        // At 1/30 s a move covers about 0.67 along z, far more than the gate's thickness of 0.05.
        // Twenty of them reach about 13.3, well past the gate at 5.
        cc.Move(Vector3(0, -0.1f, 20.0f) * Time::deltaTime);
    }
    ASSERT_GT(cc.transform().position().z, 10.0f);
    EXPECT_EQ(gateLog.lines, (std::vector<std::string>{"enter Player", "exit Player"}));
    // The player may also log hits on the ground, so its lines are counted by text and not
    // compared as a whole.
    EXPECT_EQ(playerLog.Count("enter Gate"), 1);
    EXPECT_EQ(playerLog.Count("exit Gate"), 1);
    EXPECT_EQ(playerLog.Count("hit Gate"), 0);  // triggers never block
}

TEST_F(TriggerTest, ControllerInsideATriggerStaysInUntilItLeaves) {
    BoxCollider& zone = Box("Zone", {0, 0, 5}, {4, 4, 4}, true);  // z from 3 to 7
    auto& log = zone.sceneObject().AddComponent<ContactLog>();
    CharacterController& cc = Controller("Player", {0, -1, 0});
    for (int frame = 0; frame < 40; ++frame) {
        // Forty moves of 0.25 go from z = 0 to 10. With a radius of 0.5 the capsule touches the
        // zone from about 2.5 to 7.5, so some twenty frames pass inside without a second enter,
        // though Move and the step both run in each.
        cc.Move({0, 0, 0.25f});
        PhysicsStep();
    }
    EXPECT_EQ(log.lines, (std::vector<std::string>{"enter Player", "exit Player"}));
}

TEST_F(TriggerTest, TwoTriggersInARowAreEnteredInPathOrder) {
    // B is created first but lies farther along, so reports in creation order would fail.
    Box("B", {0, 0, 6}, {4, 4, 0.1f}, true);
    Box("A", {0, 0, 3}, {4, 4, 0.1f}, true);
    CharacterController& cc = Controller("Player", {0, -1, 0});
    auto& log = cc.sceneObject().AddComponent<ContactLog>();
    // One move crosses both, with no physics step, so the four reports come from the path itself.
    // The capsule clears A at about 3.55 and meets B at about 5.45, hence the exit before the next
    // enter.
    cc.Move({0, 0, 10});
    EXPECT_EQ(log.lines, (std::vector<std::string>{"enter A", "exit A", "enter B", "exit B"}));
}

TEST_F(TriggerTest, StaticTriggerAndStaticColliderReportNothing) {
    BoxCollider& zone = Box("Zone", {0, 0, 0}, {2, 2, 2}, true);
    // The boxes overlap from x = -0.5 to 1, yet neither object has a Rigidbody or a controller,
    // and such a pair stays silent.
    BoxCollider& block = Box("Block", {0.5f, 0, 0}, {2, 2, 2});
    auto& a = zone.sceneObject().AddComponent<ContactLog>();
    auto& b = block.sceneObject().AddComponent<ContactLog>();
    for (int i = 0; i < 3; ++i) PhysicsStep();
    EXPECT_TRUE(a.lines.empty());
    EXPECT_TRUE(b.lines.empty());
}

TEST_F(TriggerTest, AKinematicBodyMovedIntoATriggerReportsEnterThenExit) {
    BoxCollider& zone = Box("Zone", {0, 0, 0}, {2, 2, 2}, true);
    auto& zoneLog = zone.sceneObject().AddComponent<ContactLog>();
    SceneObject& body = scene.CreateObject("Body");
    body.AddComponent<Rigidbody>().isKinematic = true;
    body.transform().SetPosition({5, 0, 0});
    // The collider sits on a child: the body's Rigidbody makes it move too.
    SceneObject& part = scene.CreateObject("Part", &body);
    part.AddComponent<SphereCollider>().radius = 0.5f;
    auto& partLog = part.AddComponent<ContactLog>();

    PhysicsStep();
    EXPECT_TRUE(zoneLog.lines.empty());
    // The sphere now reaches to x = 0.7, inside the zone's face at 1. The second step below must
    // not repeat the enter.
    body.transform().SetPosition({1.2f, 0, 0});
    PhysicsStep();
    PhysicsStep();
    // The report names the object that holds the collider, not the one with the Rigidbody.
    EXPECT_EQ(zoneLog.lines, std::vector<std::string>{"enter Part"});
    EXPECT_EQ(partLog.lines, std::vector<std::string>{"enter Zone"});
    body.transform().SetPosition({5, 0, 0});
    PhysicsStep();
    EXPECT_EQ(zoneLog.lines, (std::vector<std::string>{"enter Part", "exit Part"}));
}

TEST_F(TriggerTest, ATriggerMovedOntoAStandingControllerReportsEnter) {
    CharacterController& cc = Controller("Player", {0, -1, 0});
    BoxCollider& blade = Box("Blade", {5, 0, 0}, {1, 1, 1}, true);
    auto& log = cc.sceneObject().AddComponent<ContactLog>();
    PhysicsStep();
    // The blade now spans x from 0 to 1 and the capsule reaches to 0.5. The controller makes no
    // move, so the step has to find the pair.
    blade.transform().SetPosition({0.5f, 0, 0});
    PhysicsStep();
    EXPECT_EQ(log.lines, std::vector<std::string>{"enter Blade"});
}

TEST_F(TriggerTest, EveryComponentOfBothObjectsHearsTheReport) {
    BoxCollider& zone = Box("Zone", {0, 0, 0}, {2, 2, 2}, true);
    auto& first = zone.sceneObject().AddComponent<ContactLog>();
    auto& second = zone.sceneObject().AddComponent<ContactLog>();
    CharacterController& cc = Controller("Player", {0, -1, -3});
    auto& player = cc.sceneObject().AddComponent<ContactLog>();
    // The move ends at the zone's centre, so there is an enter but no exit.
    cc.Move({0, 0, 3});
    EXPECT_EQ(first.lines, std::vector<std::string>{"enter Player"});
    EXPECT_EQ(second.lines, std::vector<std::string>{"enter Player"});
    EXPECT_EQ(player.lines, std::vector<std::string>{"enter Zone"});
}

struct Departure {
    const char* name;
    // A plain function pointer, so the lambdas given here cannot capture; what they need comes in
    // as arguments.
    void (*leave)(Scene&, SceneObject& zone, BoxCollider& collider);
    // The player's whole log at the end, including the enter that came before `leave` ran.
    std::vector<std::string> heard;
};

class TriggerDepartureTest : public PhysicsTest, public ::testing::WithParamInterface<Departure> {};

TEST_P(TriggerDepartureTest, AColliderThatGoesAwayEndsItsPairs) {
    BoxCollider& zone = Box("Zone", {0, 0, 0}, {2, 2, 2}, true);
    CharacterController& cc = Controller("Player", {0, -1, 0});
    auto& log = cc.sceneObject().AddComponent<ContactLog>();
    PhysicsStep();
    ASSERT_EQ(log.lines, std::vector<std::string>{"enter Zone"});
    GetParam().leave(scene, zone.sceneObject(), zone);
    // The first step may end the pair; the second shows that nothing is reported twice.
    PhysicsStep();
    PhysicsStep();
    EXPECT_EQ(log.lines, GetParam().heard);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, TriggerDepartureTest,
    ::testing::Values(
        Departure{"Disabled", [](Scene&, SceneObject&, BoxCollider& c) { c.SetEnabled(false); },
                  {"enter Zone", "exit Zone"}},
        Departure{"Deactivated", [](Scene&, SceneObject& o, BoxCollider&) { o.SetActive(false); },
                  {"enter Zone", "exit Zone"}},
        Departure{"Destroyed",
                  [](Scene& s, SceneObject& o, BoxCollider&) {
                      // The zone is gone before the next step, and the player gets no exit for it.
                      s.Destroy(o);
                      s.ApplyDestroys();
                  },
                  {"enter Zone"}},
        Departure{"SwitchedOffAndOnInPlace",
                  [](Scene&, SceneObject&, BoxCollider& c) {
                      // Both switches fall between two steps, so the pair counts as unbroken: no
                      // exit and no second enter.
                      c.SetEnabled(false);
                      c.SetEnabled(true);
                  },
                  {"enter Zone"}}),
    [](const ::testing::TestParamInfo<Departure>& info) { return std::string(info.param.name); });

/// Deactivates its own object when something enters, as collected items do.
class Vanisher : public Component {
public:
    void OnTriggerEnter(Collider&) override { sceneObject().SetActive(false); }
};

TEST_F(TriggerTest, AHandlerThatDeactivatesItsObjectMidReportIsSafe) {
    BoxCollider& item = Box("Item", {0, 0, 2}, {1, 1, 0.2f}, true);
    // Added before the log, so the object is already inactive when the log's turn comes.
    item.sceneObject().AddComponent<Vanisher>();
    auto& log = item.sceneObject().AddComponent<ContactLog>();
    CharacterController& cc = Controller("Player", {0, -1, 0});
    auto& playerLog = cc.sceneObject().AddComponent<ContactLog>();
    // The capsule's front stops at 2.3 with the item between 1.9 and 2.1, so they still overlap.
    // The later exit therefore comes from the deactivation and not from walking out.
    cc.Move({0, 0, 1.8f});
    EXPECT_FALSE(item.sceneObject().activeSelf());
    EXPECT_EQ(log.lines, std::vector<std::string>{"enter Player"});  // still told, after the vanisher
    EXPECT_EQ(playerLog.lines, std::vector<std::string>{"enter Item"});
    PhysicsStep();
    EXPECT_EQ(playerLog.lines, (std::vector<std::string>{"enter Item", "exit Item"}));
}

TEST_F(TriggerTest, SolidContactsOfABodyReportCollisionEnterOnceOnBothSides) {
    BoxCollider& wall = Box("Wall", {0, 0, 0}, {1, 4, 4});
    auto& wallLog = wall.sceneObject().AddComponent<ContactLog>();
    SceneObject& body = scene.CreateObject("Body");
    body.AddComponent<Rigidbody>();
    body.transform().SetPosition({3, 0, 0});
    body.AddComponent<SphereCollider>().radius = 0.5f;
    auto& bodyLog = body.AddComponent<ContactLog>();
    PhysicsStep();
    // The sphere reaches to x = 0.4, 0.1 inside the wall's face at 0.5, which is why the
    // separation is negative.
    body.transform().SetPosition({0.9f, 0, 0});
    PhysicsStep();
    PhysicsStep();
    EXPECT_EQ(wallLog.lines, std::vector<std::string>{"collision Body"});
    ASSERT_EQ(bodyLog.collisions.size(), 1u);
    const Collision& c = bodyLog.collisions[0];
    EXPECT_EQ(c.sceneObject, &wall.sceneObject());
    EXPECT_EQ(c.rigidbody, nullptr);
    ASSERT_FALSE(c.contacts.empty());
    EXPECT_NEAR(c.contacts[0].normal.x, 1.0f, 1e-3f);  // from the wall towards the body
    EXPECT_LT(c.contacts[0].separation, 0.0f);
    ASSERT_EQ(wallLog.collisions.size(), 1u);
    // Each side is told about the other: the wall sees the body's Rigidbody and a normal turned
    // the opposite way.
    EXPECT_NE(wallLog.collisions[0].rigidbody, nullptr);
    EXPECT_NEAR(wallLog.collisions[0].contacts[0].normal.x, -1.0f, 1e-3f);
}

TEST_F(TriggerTest, ControllersReportSolidContactsOnlyThroughControllerHits) {
    SceneObject& body = scene.CreateObject("Body");
    body.AddComponent<Rigidbody>();
    body.AddComponent<SphereCollider>();
    CharacterController& cc = Controller("Player", {0.6f, -1, 0});
    auto& log = cc.sceneObject().AddComponent<ContactLog>();
    PhysicsStep();
    // Checks just that the step adds no collision line for a controller; no Move is made, so no
    // hit is asked for.
    EXPECT_EQ(log.Count("collision Body"), 0);
}

}  // namespace
}  // namespace physics_test
