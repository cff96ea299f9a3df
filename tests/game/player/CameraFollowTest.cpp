/*
 * Checks that CameraFollow turns a camera towards a moving target while leaving its position
 * alone. StartFollow takes the target and records the offset and height, frames then do the
 * turning, and StopFollow drops the target so that the rotation freezes. A null target and a
 * destroyed one are covered too.
 */
#include "player/CameraFollow.h"

#include "../game/GameWorld.h"

#include "engine/core/Math.h"

#include <gtest/gtest.h>

using engine::Vector3;

namespace {

// The direction the camera looks, against the direction from it to the target.
void ExpectLooksAt(const engine::Transform& camera, Vector3 target) {
    // Camera and target must stand at different points, because a zero vector has no direction to
    // normalise.
    const Vector3 wanted = glm::normalize(target - camera.position());
    EXPECT_TRUE(engine::Math::Equal(camera.forward(), wanted))
        << camera.forward().x << " " << camera.forward().y << " " << camera.forward().z;
}

}  // namespace

TEST_F(GameWorld, CameraFollowTurnsTowardsItsTargetWithoutMovingUntilStopped) {
    engine::SceneObject& cam = scene->CreateObject("Camera");
    cam.transform().SetPosition(Vector3(0, 5, -10));
    auto& follow = cam.AddComponent<CameraFollow>();
    engine::SceneObject& runner = scene->CreateObject("Runner");
    runner.transform().SetPosition(Vector3(1, 0, 2));

    EXPECT_FALSE(follow.follow);
    follow.StartFollow(nullptr);  // nothing to follow: nothing changes
    EXPECT_FALSE(follow.follow);
    EXPECT_EQ(follow._height, 0.0f);

    follow.StartFollow(&runner.transform());
    EXPECT_TRUE(follow.follow);
    EXPECT_EQ(follow.target.get(), &runner.transform());
    // Camera minus target: (0, 5, -10) - (1, 0, 2) = (-1, 5, -12). The offset is recorded, yet the
    // position checks below show that it does not move the camera.
    EXPECT_TRUE(engine::Math::Equal(follow.offset, Vector3(-1, 5, -12)));
    EXPECT_EQ(follow._height, 1.7f);

    for (Vector3 at : {Vector3(1, 0, 2), Vector3(-3, 0, 20)}) {
        runner.transform().SetPosition(at);
        Frame();
        EXPECT_TRUE(engine::Math::Equal(cam.transform().position(), Vector3(0, 5, -10)));
        ExpectLooksAt(cam.transform(), at);
    }

    follow.StopFollow();
    EXPECT_FALSE(follow.follow);
    EXPECT_FALSE(follow.target);
    const engine::Quaternion held = cam.transform().rotation();
    runner.transform().SetPosition(Vector3(4, 0, 30));
    Frame();
    EXPECT_TRUE(engine::Math::Equal(cam.transform().rotation(), held));

    // A target that goes away stops the turning without a fault.
    follow.StartFollow(&runner.transform());
    engine::Destroy(runner);
    Frame();
    Frame();
    // StopFollow is not called here; the reference empties because its object is gone.
    EXPECT_FALSE(follow.target);
}
