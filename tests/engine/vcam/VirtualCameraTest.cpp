/*
 * Runs a virtual camera and its brain through whole frames and checks where the real camera ends
 * up. The fixture gives the virtual camera a body stage, which places the camera, and an aim
 * stage, which turns it, both following one player. Tests change the player, the stages or the
 * priorities, step frames, then compare the camera's transform with the player's position plus an
 * offset. The last part needs no frames: it reads stages from JSON text and checks the fields, or
 * the exact error message, that come out.
 */
#include "engine/core/Field.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/vcam/CameraBrain.h"
#include "engine/vcam/FollowOffsetBody.h"
#include "engine/vcam/HardLookAtAim.h"
#include "engine/vcam/TrackedOffsetAim.h"
#include "engine/vcam/VirtualCamera.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace engine;

namespace {

// Both offsets are added to the player's position as they are. The player is never turned in these
// tests, so they say nothing about offsets under a rotated target.
const Vector3 kFollowOffset(1.25f, 4.91f, -10.0f);
const Vector3 kTrackedOffset(0.0f, 1.94f, 0.0f);

// The tolerance is a distance, not a limit per axis, and has to absorb what is left of a damped
// glide after many frames.
bool Near(Vector3 a, Vector3 b, float tolerance = 1e-3f) { return glm::length(a - b) < tolerance; }

// True when `camera` faces `point` (within a small angle).
bool LooksAt(const Transform& camera, Vector3 point) {
    // Both vectors have length one, so the dot product is the cosine of the angle between them;
    // 0.99999 allows about 0.26 degrees. Roll around the view direction is not noticed. `point`
    // must differ from the camera's position, or there is no direction to normalize.
    return glm::dot(camera.forward(), glm::normalize(point - camera.position())) > 0.99999f;
}

// The scene owns the objects and components; the pointers here only borrow them and stay good as
// long as a test does not destroy what they point at.
struct VcamFixture : ::testing::Test {
    Scene scene;
    Transform* camera = nullptr;
    Transform* player = nullptr;
    VirtualCamera* vcam = nullptr;
    CameraBrain* brain = nullptr;

    void SetUp() override {
        // Time is shared by the whole process, so each test starts it over rather than inheriting
        // the clock of the one before.
        Time::Reset();
        SceneObject& cam = scene.CreateObject("Main Camera");
        cam.tag = "MainCamera";
        camera = &cam.transform();
        brain = &cam.AddComponent<CameraBrain>();
        player = &scene.CreateObject("Player").transform();
        player->SetPosition(Vector3(3, 1.7f, 20));
        vcam = &scene.CreateObject("Follow vcam").AddComponent<VirtualCamera>();
        vcam->follow = player;
        vcam->lookAt = player;
        auto body = std::make_unique<FollowOffsetBody>();
        body->followOffset = kFollowOffset;
        auto aim = std::make_unique<TrackedOffsetAim>();
        aim->trackedObjectOffset = kTrackedOffset;
        // The stage is handed over here and `body` is left empty, so its settings have to be made
        // before this line or later through `Body()`.
        vcam->SetBody(std::move(body));
        vcam->SetAim(std::move(aim));
    }

    // Plays the frame loop by hand: starts, updates, late updates, then destroys. The clock moves
    // on last, so everything within one frame sees the same time. Positions set by a test before
    // the call are what that frame's late update works from.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            scene.RunStarts();
            scene.RunUpdate();
            scene.RunLateUpdate();
            scene.ApplyDestroys();
            Time::time += Time::deltaTime;
        }
    }
    // Valid only while the slot holds this very type: after the body is removed or replaced by
    // another kind the cast gives null, which must not be dereferenced. The same goes for `Aim()`.
    FollowOffsetBody& Body() { return *dynamic_cast<FollowOffsetBody*>(vcam->body()); }
    TrackedOffsetAim& Aim() { return *dynamic_cast<TrackedOffsetAim*>(vcam->aim()); }
};

// The camera starts at the origin, yet one frame must bring it all the way to (3 + 1.25, 1.7 +
// 4.91, 20 - 10) = (4.25, 6.61, 10), in spite of the damping.
TEST_F(VcamFixture, FirstFrameCutsToTargetPlusOffsetLookingAtTrackedPoint) {
    Frames(1);
    EXPECT_TRUE(Near(camera->position(), player->position() + kFollowOffset));
    EXPECT_TRUE(LooksAt(*camera, player->position() + kTrackedOffset));
}

TEST_F(VcamFixture, SmallMovesGlideAndSettleOnTheFraming) {
    Frames(1);
    const Vector3 before = camera->position();
    // Three units is short enough to be followed smoothly. An undamped camera would cover all 3 in
    // the next frame, hence the upper bound of 2.9 below.
    player->SetPosition(player->position() + Vector3(0, 0, 3));
    Frames(1);
    const float moved = glm::length(camera->position() - before);
    EXPECT_GT(moved, 0.01f);
    EXPECT_LT(moved, 2.9f);  // damped: part of the way only
    Frames(300);             // ten seconds
    EXPECT_TRUE(Near(camera->position(), player->position() + kFollowOffset));
    EXPECT_TRUE(LooksAt(*camera, player->position() + kTrackedOffset));
}

// The jump is about 20.2 units long. Together with the 3-unit glide above, this pins the distance
// at which the camera starts to cut somewhere between the two.
TEST_F(VcamFixture, LargeJumpCutsInsteadOfSweeping) {
    Frames(1);
    player->SetPosition(Vector3(0, 1.7f, 0));  // back to the level start, 20 units away
    Frames(1);
    EXPECT_TRUE(Near(camera->position(), player->position() + kFollowOffset));
    EXPECT_TRUE(LooksAt(*camera, player->position() + kTrackedOffset));
}

TEST_F(VcamFixture, ZeroDampingSnapsEveryFrame) {
    Body().damping = 0.0f;
    Aim().damping = 0.0f;
    Frames(1);
    // A move of about 2.24 units, shorter than the 3 that glide under the default damping, so
    // arriving in one frame is due to the zero damping and not to a cut.
    player->SetPosition(player->position() + Vector3(1, 0, 2));
    Frames(1);
    EXPECT_TRUE(Near(camera->position(), player->position() + kFollowOffset));
    EXPECT_TRUE(LooksAt(*camera, player->position() + kTrackedOffset));
}

TEST_F(VcamFixture, OffsetsChangedInPlayTakeTheNewFraming) {
    Frames(1);
    Body().followOffset = Vector3(3, 2.53f, 9.82f);
    Aim().trackedObjectOffset = Vector3(-0.18f, 0.09f, -0.5f);
    // Only the final framing is checked, so the way there is left open: the body offset changes by
    // about 20 units, which could be a glide or a cut.
    Frames(300);
    EXPECT_TRUE(Near(camera->position(), player->position() + Vector3(3, 2.53f, 9.82f)));
    EXPECT_TRUE(LooksAt(*camera, player->position() + Vector3(-0.18f, 0.09f, -0.5f)));
}

TEST_F(VcamFixture, MissingBodyStillAims) {
    vcam->SetBody(nullptr);
    // With no body nothing may write the position, so this one must survive two frames while the
    // aim still turns the camera.
    camera->SetPosition(Vector3(0, 11.17f, -7.17f));
    Frames(2);
    EXPECT_EQ(vcam->body(), nullptr);
    EXPECT_TRUE(Near(camera->position(), Vector3(0, 11.17f, -7.17f)));
    EXPECT_TRUE(LooksAt(*camera, player->position() + kTrackedOffset));
}

TEST_F(VcamFixture, MissingAimStillFollows) {
    vcam->SetAim(nullptr);
    // The mirror case: the rotation set by hand must stay while the body moves the camera.
    const Quaternion tilted = Math::Euler(55, 0, 0);
    camera->SetRotation(tilted);
    Frames(2);
    EXPECT_EQ(vcam->aim(), nullptr);
    EXPECT_TRUE(Near(camera->position(), player->position() + kFollowOffset));
    EXPECT_TRUE(Math::Equal(camera->rotation(), tilted));
}

TEST_F(VcamFixture, StagesAreTypedAndKeepToTheirSlot) {
    EXPECT_NE(dynamic_cast<FollowOffsetBody*>(vcam->body()), nullptr);
    EXPECT_NE(dynamic_cast<TrackedOffsetAim*>(vcam->aim()), nullptr);
    EXPECT_EQ(vcam->aim()->kind(), CameraStageKind::TrackedObjectOffset);

    // Each refused stage logs one line, which the capture collects for the count below. Standard
    // error is muted meanwhile and switched back on afterwards, as the switch is shared with the
    // tests that follow.
    LogCapture log;
    Log::SetStderr(false);
    EXPECT_FALSE(vcam->SetBody(std::make_unique<HardLookAtAim>()));
    EXPECT_FALSE(vcam->SetAim(std::make_unique<FollowOffsetBody>()));
    Log::SetStderr(true);
    EXPECT_EQ(log.lines.size(), 2u);
    EXPECT_NE(dynamic_cast<FollowOffsetBody*>(vcam->body()), nullptr);  // refused, so unchanged

    EXPECT_TRUE(vcam->SetAim(std::make_unique<HardLookAtAim>()));
    EXPECT_EQ(dynamic_cast<TrackedOffsetAim*>(vcam->aim()), nullptr);
    // The new aim has no offset: the camera now faces the player's own position instead of the
    // point 1.94 above it.
    Frames(1);
    EXPECT_TRUE(LooksAt(*camera, player->position()));
}

TEST_F(VcamFixture, HighestPriorityEnabledCameraIsLive) {
    VirtualCamera& close = scene.CreateObject("Close").AddComponent<VirtualCamera>();
    close.follow = player;
    auto body = std::make_unique<FollowOffsetBody>();
    body->followOffset = Vector3(0, 1, -2);
    close.SetBody(std::move(body));
    // Higher than the fixture's camera, which keeps its default priority. The brain's choice is
    // asked for directly, so no frame is needed between the changes.
    close.priority = 20;
    EXPECT_EQ(brain->liveCamera(), &close);
    close.SetEnabled(false);
    EXPECT_EQ(brain->liveCamera(), vcam);
    close.SetEnabled(true);
    close.priority = vcam->priority;  // a tie goes to the one enabled last
    EXPECT_EQ(brain->liveCamera(), &close);
    // `ApplyDestroys` is normally reached through `Frames`; without it here the destroyed camera
    // could still be the answer.
    scene.Destroy(close.sceneObject());
    scene.ApplyDestroys();
    EXPECT_EQ(brain->liveCamera(), vcam);
}

TEST_F(VcamFixture, ExplicitCameraTransformNeedsNoTag) {
    Transform& other = scene.CreateObject("Other camera").transform();
    brain->cameraTransform = &other;
    Frames(1);
    EXPECT_TRUE(Near(other.position(), player->position() + kFollowOffset));
    // The brain's own object, tagged as the main camera, must stay at the origin: the explicit
    // transform replaces it and is not moved in addition.
    EXPECT_TRUE(Near(camera->position(), Vector3(0.0f)));
}

TEST_F(VcamFixture, InstantiateCopiesTheStages) {
    VirtualCamera& copy = scene.Instantiate(*vcam);
    ASSERT_NE(dynamic_cast<FollowOffsetBody*>(copy.body()), nullptr);
    // Each camera needs stages of its own. Were they shared, the write to the copy's offset below
    // would show up in the original.
    EXPECT_NE(copy.body(), vcam->body());
    dynamic_cast<FollowOffsetBody*>(copy.body())->followOffset = Vector3(9, 9, 9);
    EXPECT_TRUE(Math::Equal(Body().followOffset, kFollowOffset));
    EXPECT_TRUE(Math::Equal(dynamic_cast<TrackedOffsetAim*>(copy.aim())->trackedObjectOffset, kTrackedOffset));
}

// Level data ---------------------------------------------------------------------------------

void Read(VirtualCamera& vcam, const char* json) {
    ReadContext ctx;
    // No such file is opened; the name is only what error messages begin with.
    ctx.file = "Scenes/Main.json";
    ReadFields(vcam, nlohmann::json::parse(json), ctx);
}

TEST(VirtualCameraData, StagesReadByKind) {
    Scene scene;
    VirtualCamera& vcam = scene.CreateObject("Follow vcam").AddComponent<VirtualCamera>();
    Read(vcam, R"({"priority": 12,
        "body": {"kind": "FollowOffset", "followOffset": [1.25, 4.91, -10], "damping": 0.3},
        "aim": {"kind": "TrackedObjectOffset", "trackedObjectOffset": [0, 1.94, 0]}})");
    EXPECT_EQ(vcam.priority, 12);
    auto* body = dynamic_cast<FollowOffsetBody*>(vcam.body());
    auto* aim = dynamic_cast<TrackedOffsetAim*>(vcam.aim());
    ASSERT_TRUE(body && aim);
    EXPECT_TRUE(Math::Equal(body->followOffset, Vector3(1.25f, 4.91f, -10.0f)));
    EXPECT_FLOAT_EQ(body->damping, 0.3f);
    EXPECT_TRUE(Math::Equal(aim->trackedObjectOffset, Vector3(0, 1.94f, 0)));

    // Without a kind the settings change in place; a null stage is removed.
    Read(vcam, R"({"body": {"followOffset": [0, 2, -4]}, "aim": null})");
    body = dynamic_cast<FollowOffsetBody*>(vcam.body());
    ASSERT_TRUE(body);
    EXPECT_TRUE(Math::Equal(body->followOffset, Vector3(0, 2, -4)));
    // Left out of the second text, so the 0.3 from the first read has to survive.
    EXPECT_FLOAT_EQ(body->damping, 0.3f);
    EXPECT_EQ(vcam.aim(), nullptr);

    Read(vcam, R"({"aim": {"kind": "HardLookAt"}})");
    EXPECT_NE(dynamic_cast<HardLookAtAim*>(vcam.aim()), nullptr);
    // Writing must give the kind back too, since an empty slot cannot be read without one.
    EXPECT_EQ(WriteFields(vcam)["aim"]["kind"], "HardLookAt");
    EXPECT_EQ(WriteFields(vcam)["body"]["followOffset"][2], -4.0f);
}

// A message is made of the file, the path inside the JSON and the reason. It is compared whole, so
// rewording one means changing this table.
TEST(VirtualCameraData, BadStagesNameTheJsonPath) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {R"({"body": {"kind": "TrackedObjectOffset"}})", "Scenes/Main.json: /body/kind: a TrackedObjectOffset stage does not fit here; expected FollowOffset"},
        {R"({"aim": {"kind": "FollowOffset"}})", "Scenes/Main.json: /aim/kind: a FollowOffset stage does not fit here; expected TrackedObjectOffset or HardLookAt"},
        {R"({"aim": {"kind": "Composer"}})", "Scenes/Main.json: /aim/kind: expected TrackedObjectOffset or HardLookAt"},
        {R"({"body": {"followOffset": [1, 2, 3]}})", "Scenes/Main.json: /body: missing \"kind\" (expected FollowOffset)"},
        {R"({"body": {"kind": "FollowOffset", "followOffset": [1, 2]}})", "Scenes/Main.json: /body/followOffset: expected an array of 3 numbers"},
        {R"({"body": {"kind": "FollowOffset", "offset": [1, 2, 3]}})", "Scenes/Main.json: /body/offset: unknown field"},
        {R"({"aim": 3})", "Scenes/Main.json: /aim: expected null or {\"kind\": TrackedObjectOffset or HardLookAt, ...}"},
    };
    for (auto& [json, message] : cases) {
        // A fresh camera for each case, with both slots empty. That is why the body without a kind
        // fails here, while the same form is accepted above, where a body was already in place.
        Scene scene;
        VirtualCamera& vcam = scene.CreateObject("Follow vcam").AddComponent<VirtualCamera>();
        try {
            Read(vcam, json);
            ADD_FAILURE() << "no error for " << json;
        } catch (const LoadError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}

}  // namespace
