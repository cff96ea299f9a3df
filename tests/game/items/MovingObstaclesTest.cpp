/*
 * Checks how the moving hazards step and turn, how the rotator picks its spin, and how contacts
 * are matched to the runner. Blades are built as children of a rig object and linked to their
 * component through references, then driven either by direct FixedUpdate calls or by whole frames.
 * The direct calls pin down single steps, while the frame-driven tests also cover how often a step
 * happens. Expected positions are traced by hand from a step of 0.01 units.
 */
#include "../game/GameWorld.h"

#include "engine/core/Random.h"
#include "items/FrameObstacle.h"
#include "items/Guillotine.h"
#include "items/MeshRotator.h"
#include "items/MovingCutter.h"
#include "items/ObstacleCollision.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collision.h"
#include "game/Tags.h"
#include "player/PlayerController.h"

using engine::Vector3;

namespace {

struct ObstacleWorld : GameWorld {
    // The direction is assigned after AddComponent because adding the component has already drawn
    // a random one. The rig stays at the origin, so the blade's world x is also its local x.
    MovingCutter& MakeMovingCutter(float border, float x, bool right) {
        engine::SceneObject& rig = scene->CreateObject("MovingCutter");
        engine::SceneObject& blade = scene->CreateObject("Blade", &rig);
        blade.transform().SetPosition(Vector3(x, 0.5f, 3.0f));
        auto& mc = rig.AddComponent<MovingCutter>();
        mc.cutter = engine::Ref<engine::SceneObject>(blade);
        mc.border = border;
        mc.rightDirection = right;
        return mc;
    }
    static float X(const MovingCutter& mc) { return mc.cutter->transform().position().x; }
};

}  // namespace

TEST_F(ObstacleWorld, MovingCutterFirstDirectionComesFromTheSeededGenerator) {
    for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        engine::Random::InitState(seed);
        // The integer range excludes its upper end, so the draw is 0 or 1, and 1 means right.
        // Seeding again before AddComponent makes the cutter's own draw the first of the same
        // sequence; another draw in between would break the match.
        bool expected = engine::Random::Range(0, 2) == 1;
        engine::Random::InitState(seed);
        auto& mc = scene->CreateObject("rig").AddComponent<MovingCutter>();
        EXPECT_EQ(mc.rightDirection, expected) << seed;
    }
}

// With both borders at 0 the blade is at a border whichever way it faces, so every step turns it
// and none moves it. This needs the border test to include equality.
TEST_F(ObstacleWorld, MovingCutterWithZeroBorderOnlyFlips) {
    MovingCutter& mc = MakeMovingCutter(0.0f, 0.0f, true);
    for (int i = 0; i < 6; ++i) {
        bool before = mc.rightDirection;
        mc.FixedUpdate();
        EXPECT_EQ(mc.rightDirection, !before);
        EXPECT_EQ(X(mc), 0.0f);
    }
}

// The border is tested before the move: 0.995 is still inside 1, so the blade goes on to 1.005.
// The next step is spent on turning, and the third brings it back to 0.995.
TEST_F(ObstacleWorld, MovingCutterOvershootsByAStepThenTurns) {
    MovingCutter& mc = MakeMovingCutter(1.0f, 0.995f, true);
    mc.FixedUpdate();
    EXPECT_NEAR(X(mc), 1.005f, 1e-5f);
    EXPECT_TRUE(mc.rightDirection);
    mc.FixedUpdate();  // at the border: turns without moving
    EXPECT_NEAR(X(mc), 1.005f, 1e-5f);
    EXPECT_FALSE(mc.rightDirection);
    mc.FixedUpdate();
    EXPECT_NEAR(X(mc), 0.995f, 1e-5f);
    // The far border works the same way.
    MovingCutter& left = MakeMovingCutter(1.0f, -0.995f, false);
    left.FixedUpdate();
    left.FixedUpdate();
    EXPECT_NEAR(X(left), -1.005f, 1e-5f);
    EXPECT_TRUE(left.rightDirection);
}

TEST_F(ObstacleWorld, MovingCutterStepsPerPhysicsStepNotPerFrame) {
    MovingCutter& mc = MakeMovingCutter(5.0f, 0.0f, true);
    Frame();  // joins the physics steps from here on
    // Measured after the joining frame, so steps taken during that frame do not count. Fifty steps
    // of 0.01 give 0.5 units, whereas one step per frame would give 0.1.
    float start = X(mc);
    for (int i = 0; i < 10; ++i) loop->Tick(0.1f);  // 1 s: 50 physics steps in 10 frames
    EXPECT_NEAR(X(mc) - start, 0.5f, 1e-3f);
    EXPECT_NEAR(mc.cutter->transform().position().y, 0.5f, 1e-6f);
}

TEST_F(ObstacleWorld, GuillotineBladeSteps) {
    struct Row {
        float startY;
        std::vector<float> heights;  // after each frame
        int direction;               // after the last frame
        int startDirection = -1;     // the blade starts down unless a row sends it up
    };
    // The turn is decided before the move, within the same frame. From 0.535 the blade still goes
    // down to 0.525, then turns and rises to 0.535 and 0.545; from 0.4 it rises at once. Going up
    // from 2.725 it turns at once and drops to 2.715. Starting above the upper limit but already
    // heading down, as from 3.0, it just continues.
    for (Row r : {Row{0.535f, {0.525f, 0.535f, 0.545f}, 1}, Row{3.0f, {2.99f, 2.98f}, -1},
                  Row{2.715f, {2.705f}, -1}, Row{0.4f, {0.41f, 0.42f}, 1}, Row{1.0f, {0.99f}, -1},
                  Row{1.0f, {1.01f, 1.02f}, 1, 1}, Row{2.725f, {2.715f, 2.705f}, -1, 1}}) {
        SCOPED_TRACE(r.startY);
        engine::SceneObject& g = scene->CreateObject("Guillotine");
        // If world height were used, the raised rig would put the 0.535 row at 5.535, and the
        // blade would not turn where the row expects.
        g.transform().SetPosition(Vector3(0, 5, 0));  // heights are local to the rig
        engine::SceneObject& left = scene->CreateObject("Left", &g);
        engine::SceneObject& right = scene->CreateObject("Right", &g);
        left.transform().SetLocalPosition(Vector3(-0.7f, r.startY, 0.2f));
        right.transform().SetLocalPosition(Vector3(0.7f, 1.0f, 0.2f));
        auto& guillotine = g.AddComponent<Guillotine>();
        guillotine.leftGuillotine = engine::Ref<engine::SceneObject>(left);
        guillotine.rightGuillotine = engine::Ref<engine::SceneObject>(right);
        EXPECT_EQ(guillotine.leftDirection, -1);
        guillotine.leftDirection = r.startDirection;
        for (float h : r.heights) {
            Frame();
            EXPECT_NEAR(left.transform().localPosition().y, h, 1e-5f);
        }
        EXPECT_EQ(guillotine.leftDirection, r.direction);
        EXPECT_FLOAT_EQ(left.transform().localPosition().x, -0.7f);
        EXPECT_FLOAT_EQ(left.transform().localPosition().z, 0.2f);
        // Only the left blade is driven by this component; the right one must keep its place.
        EXPECT_TRUE(engine::Math::Equal(right.transform().localPosition(), Vector3(0.7f, 1.0f, 0.2f)));
        engine::Destroy(g);
        Frame();
    }
}

TEST_F(ObstacleWorld, MeshRotatorReplacesOnlyTheZeroVector) {
    struct Row {
        Vector3 given, used;
    };
    // The zero test has a tolerance: 1e-6 counts as zero and gets the default spin of 0.5 about y,
    // while 0.001 is kept as given.
    for (Row r : {Row{Vector3(0), Vector3(0, 0.5f, 0)}, Row{Vector3(0, 0, 1e-6f), Vector3(0, 0.5f, 0)},
                  Row{Vector3(0, 0, 0.001f), Vector3(0, 0, 0.001f)}, Row{Vector3(2, 0, 0), Vector3(2, 0, 0)}}) {
        SCOPED_TRACE(r.given.z);
        engine::SceneObject& o = scene->CreateObject("Deco");
        o.transform().SetRotation(engine::Math::Euler(0, 0, 90));
        auto& rotator = o.AddComponent<MeshRotator>();
        rotator.rotateVector = r.given;
        Frames(2);
        EXPECT_EQ(rotator.rotateVector, r.used);
        engine::Quaternion step = engine::Math::Euler(r.used);
        // Each frame multiplies its step on the right, so the spin is about the object's own axes.
        // The 90 degree tilt about z makes the y and x rows fail if the order is swapped.
        EXPECT_TRUE(engine::Math::Equal(o.transform().rotation(), engine::Math::Euler(0, 0, 90) * step * step));
        engine::Destroy(o);
        Frame();
    }
}

TEST_F(ObstacleWorld, FrameAndCollisionPartsRecogniseOnlyTheRunner) {
    engine::SceneObject& runner = scene->CreateObject("Runner");
    runner.tag = Tags::PlayerTag;
    auto& cc = runner.AddComponent<engine::CharacterController>();
    runner.AddComponent<PlayerController>();
    engine::SceneObject& tagOnly = scene->CreateObject("TagOnly");
    tagOnly.tag = Tags::PlayerTag;
    auto& tagOnlyBox = tagOnly.AddComponent<engine::BoxCollider>();
    EXPECT_TRUE(FrameObstacle::IsPlayer(cc));
    // The two checks differ here: the frame obstacle refuses an object that merely has the player
    // tag, while the collision check below accepts the same object.
    EXPECT_FALSE(FrameObstacle::IsPlayer(tagOnlyBox));
    engine::Collision hit;
    hit.sceneObject = &tagOnly;
    EXPECT_TRUE(ObstacleCollision::IsPlayer(hit));
    hit.sceneObject = &scene->CreateObject("Crate");
    EXPECT_FALSE(ObstacleCollision::IsPlayer(hit));
    // A collision without an object is a valid input and counts as not the player.
    hit.sceneObject = nullptr;
    EXPECT_FALSE(ObstacleCollision::IsPlayer(hit));
}
