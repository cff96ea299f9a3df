/*
 * Drives a PlayerController through hiding and showing, animation parameters, movement, falling
 * and worn items. PlayerWorld builds the floor, the player and its bones, and leaves the player
 * hidden in state None, so a test that needs movement calls FadeIn first. Several tests call Move
 * directly instead of waiting for a frame, and therefore set the frame time themselves. State,
 * position and animator parameters are then read back from the components.
 */
#include "../game/GameWorld.h"

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "game/GameManager.h"
#include "game/Tags.h"
#include "items/GoodItem.h"
#include "player/PlayerController.h"

#include <nlohmann/json.hpp>

using engine::Vector2;
using engine::Vector3;

namespace {

// Builds the controller from JSON with five named parameters and a single state. No transitions
// are needed, because the tests read the parameters and not the state being played. A parse
// failure is reported with its error text but does not stop the test, and null is returned.
std::shared_ptr<engine::AnimatorController> PlayerGraph() {
    nlohmann::json params = nlohmann::json::array();
    for (const char* p : {"idle", "running", "fallingBack", "fallingHigh", "dancing"}) params.push_back({{"name", p}});
    std::string error;
    auto c = engine::AnimatorController::FromJson({{"parameters", params}, {"states", {{{"name", "idle"}}}}}, "test", error);
    EXPECT_TRUE(c) << error;
    return c;
}

/// A player standing on a floor: controller, animator with the five parameters, a skinned body
/// with two bones (Chest with an attach point "Hat", and Hand).
struct PlayerWorld : GameWorld {
    PlayerController* player = nullptr;
    engine::Animator* animator = nullptr;

    void SetUp() override {
        GameWorld::SetUp();
        engine::SceneObject& floor = scene->CreateObject("floor");
        // The box is 1 high and centred at -0.5, so its top face lies at y = 0.
        floor.transform().SetPosition(Vector3(0, -0.5f, 0));
        floor.AddComponent<engine::BoxCollider>().size = Vector3(40, 1, 40);

        engine::SceneObject& p = scene->CreateObject("Player");
        p.tag = Tags::PlayerTag;
        auto& cc = p.AddComponent<engine::CharacterController>();
        cc.height = 1.8f;
        cc.radius = 0.35f;
        // Half of the height 1.8, which puts the bottom of the capsule at the player's origin. A
        // player at y = 0 thus stands on the floor.
        cc.center = Vector3(0, 0.9f, 0);
        animator = &p.AddComponent<engine::Animator>();
        animator->controller = PlayerGraph();
        engine::SceneObject& chest = scene->CreateObject("Chest", &p);
        scene->CreateObject("Hat", &chest).transform().SetLocalPosition(Vector3(0, 0.5f, 0));
        engine::SceneObject& hand = scene->CreateObject("Hand", &p);
        auto& body = scene->CreateObject("Body", &p).AddComponent<engine::SkinnedMeshRenderer>();
        body.bones = {engine::Ref<engine::Transform>(chest.transform()), engine::Ref<engine::Transform>(hand.transform())};
        // Added last, when the character controller, the animator and the skinned body already
        // exist for it to find.
        player = &p.AddComponent<PlayerController>();
        player->speed = 4.0f;
        Frame();
    }

    bool Param(const char* name) { return animator->GetBool(name); }
};

}  // namespace

TEST_F(PlayerWorld, CreationHidesThePlayerUntilFadeIn) {
    EXPECT_EQ(player->playerState, PlayerStateEnum::None);
    EXPECT_FALSE(player->characterIsActive);
    // The fixture does not assign skinnedRenderer; the controller has found the renderer on the
    // child "Body" itself.
    EXPECT_FALSE(player->skinnedRenderer->enabled());
    player->FadeIn(Vector3(0, 0.05f, 0), PlayerStateEnum::Idle);
    EXPECT_TRUE(player->characterIsActive);
    EXPECT_TRUE(player->skinnedRenderer->enabled());
    EXPECT_EQ(player->playerState, PlayerStateEnum::Idle);
    EXPECT_TRUE(engine::Math::Equal(player->transform().position(), Vector3(0, 0.05f, 0)));
}

TEST_F(PlayerWorld, SetAnimationWritesTheParametersOfEachState) {
    struct Row {
        PlayerStateEnum state;
        std::vector<std::pair<const char*, bool>> expected;
    };
    // Start from everything true so that untouched parameters show.
    auto allTrue = [&] {
        for (const char* p : {"idle", "running", "fallingBack", "fallingHigh", "dancing"}) animator->SetBool(p, true);
    };
    // Each row lists the parameters to check after the switch. As all five start true, an expected
    // false proves a write, while an expected true may be written or merely left alone. Running,
    // for example, clears idle but leaves dancing and both falling parameters standing, and None
    // changes none of the three it lists.
    for (Row r : {Row{PlayerStateEnum::Idle, {{"running", false}, {"dancing", false}, {"fallingHigh", false}, {"fallingBack", false}, {"idle", true}}},
                  Row{PlayerStateEnum::Running, {{"idle", false}, {"running", true}, {"dancing", true}, {"fallingHigh", true}, {"fallingBack", true}}},
                  Row{PlayerStateEnum::FallingToWin, {{"running", false}, {"fallingHigh", true}, {"idle", true}}},
                  Row{PlayerStateEnum::FallingHigh, {{"running", false}, {"fallingHigh", true}, {"dancing", true}}},
                  Row{PlayerStateEnum::FallingBack, {{"running", false}, {"dancing", false}, {"fallingHigh", false}, {"idle", false}, {"fallingBack", true}}},
                  Row{PlayerStateEnum::Dancing, {{"dancing", true}, {"fallingHigh", false}, {"running", true}, {"idle", true}}},
                  Row{PlayerStateEnum::None, {{"idle", true}, {"running", true}, {"dancing", true}}}}) {
        SCOPED_TRACE(engine::EnumName(r.state));
        // Repeated for each row, since the parameters cleared by the previous state would
        // otherwise carry over.
        allTrue();
        player->SetAnimation(r.state);
        EXPECT_EQ(player->playerState, r.state);
        for (auto& [name, value] : r.expected) EXPECT_EQ(Param(name), value) << name;
    }
}

TEST_F(PlayerWorld, MoveSteps) {
    player->FadeIn(Vector3(0, 0.0f, 0), PlayerStateEnum::Running);
    Frames(3);  // settle on the floor
    ASSERT_TRUE(player->characterController->isGrounded());
    // Zero input while grounded: no controller call at all.
    Vector3 before = player->transform().position();
    player->Move(Vector2(0));
    EXPECT_EQ(player->transform().position(), before);
    // Grounded step: (0.5, 1) × speed 4 × frame time.
    engine::Time::deltaTime = 1.0f / 30.0f;
    // The input's second component drives z: x = 0.5 × 4 / 30 = 2/30 and z = 1 × 4 / 30 = 4/30.
    player->Move(Vector2(0.5f, 1.0f));
    Vector3 moved = player->transform().position() - before;
    EXPECT_NEAR(moved.x, 2.0f / 30.0f, 1e-4f);
    EXPECT_NEAR(moved.z, 4.0f / 30.0f, 1e-4f);
    // Falling to win: gravity acts even on the ground, so zero input still moves.
    player->SetAnimation(PlayerStateEnum::FallingToWin);
    // Cleared so that only the gravity of the next call shows: 0 - 9.8 / 30, about -0.327.
    player->moveDirection = Vector3(0);
    player->Move(Vector2(0));
    EXPECT_NEAR(player->moveDirection.y, -9.8f / 30.0f, 1e-4f);
    // Hidden players do not move.
    player->FadeOut();
    // Read again, because the steps above have moved the player.
    before = player->transform().position();
    player->Move(Vector2(1, 1));
    EXPECT_EQ(player->transform().position(), before);
}

TEST_F(PlayerWorld, FastFallWhileRunningEndsInFallingHigh) {
    engine::LogCapture log;
    player->FadeIn(Vector3(0, 30.0f, 0), PlayerStateEnum::Running);
    // At 9.8 per second squared, speed 5 is passed after about 0.51 s, some 16 frames of 1/30 s.
    // The limit of 40 only keeps the loop finite if the fall is never noticed.
    for (int i = 0; i < 40 && player->playerState == PlayerStateEnum::Running; ++i) {
        player->Move(Vector2(0, 1));
        Frame();
    }
    EXPECT_EQ(player->playerState, PlayerStateEnum::FallingHigh);
    // Speed grows by about 0.33 a frame, so the first value past the threshold still begins with
    // -5.
    EXPECT_TRUE(log.ContainsFragment("verticalSpeed===========>-5."));
    EXPECT_TRUE(log.Contains("Grounded===========>False"));
}

TEST_F(PlayerWorld, PoleLengthAndAttachItem) {
    struct Row {
        float n;
        float length;
    };
    // The length is a sixth per collected part, held between 1/6 and 1: 3 parts give 0.5, 9 parts
    // stay at 1, and 0 or -2 still give 1/6.
    for (Row r : {Row{1, 1.0f / 6}, Row{3, 0.5f}, Row{6, 1.0f}, Row{9, 1.0f}, Row{0, 1.0f / 6}, Row{-2, 1.0f / 6}}) {
        player->numOfPoleCollected = r.n;
        EXPECT_FLOAT_EQ(player->PoleLength(), r.length) << r.n;
    }
    player->ResetCollectedPolePart();
    EXPECT_FLOAT_EQ(player->numOfPoleCollected, 1.0f);

    // The scene owns the new object; the lambda hands out a plain pointer to its component.
    auto makeItem = [&](const char* name) { return &scene->CreateObject(name).AddComponent<GoodItem>(); };
    // A bone that itself bears the name stops the search; an unknown name attaches nothing.
    player->AttachItem(*makeItem("a"), "Chest", Vector3(0), Vector3(0));
    player->AttachItem(*makeItem("b"), "Nowhere", Vector3(0), Vector3(0));
    EXPECT_TRUE(player->attachedItems.empty());
    GoodItem* hat = makeItem("hat");
    player->AttachItem(*hat, "Hat", Vector3(0, 0.1f, 0), Vector3(0, 90, 0));
    ASSERT_EQ(player->attachedItems.size(), 1u);
    EXPECT_EQ(hat->transform().parent()->sceneObject().name, "Hat");
    // Position and rotation are relative to the attach point, with the angles in degrees.
    EXPECT_TRUE(engine::Math::Equal(hat->transform().localPosition(), Vector3(0, 0.1f, 0)));
    EXPECT_TRUE(engine::Math::Equal(hat->transform().localRotation(), engine::Math::Euler(0, 90, 0)));
}

TEST_F(PlayerWorld, OnlyADownwardSpeedAboveFiveWhileRunningIsAFall) {
    struct Row {
        float vy;
        PlayerStateEnum state;
        PlayerStateEnum expected;
    };
    // The first two rows close in on the threshold of 5 from either side. The third has the faster
    // speed but is not running, so its state stays.
    for (Row r : {Row{-4.95f, PlayerStateEnum::Running, PlayerStateEnum::Running},
                  Row{-5.05f, PlayerStateEnum::Running, PlayerStateEnum::FallingHigh},
                  Row{-5.05f, PlayerStateEnum::Idle, PlayerStateEnum::Idle}}) {
        SCOPED_TRACE(r.vy);
        // Lifts the player back to 30 and sets the row's state, which undoes the previous row's
        // fall.
        player->FadeIn(Vector3(0, 30.0f, 0), r.state);
        engine::Time::deltaTime = 1.0f / 30.0f;
        // High in the air, a move of exactly vy × frame time leaves that vertical speed.
        player->characterController->Move(Vector3(0, r.vy / 30.0f, 0));
        ASSERT_NEAR(player->characterController->velocity().y, r.vy, 1e-3f);
        // Judges the speed left by the controller move above, so a row at -5.05 changes state
        // within this single call.
        player->Move(Vector2(0, 1));
        EXPECT_EQ(player->playerState, r.expected);
    }
}

TEST_F(PlayerWorld, FadeOutHidesWornItemsAndFadeInShowsThemAgain) {
    GoodItem* hat = &scene->CreateObject("hat").AddComponent<GoodItem>();
    player->AttachItem(*hat, "Hat", Vector3(0), Vector3(0));
    // The player is still hidden from the fixture, yet attaching does not hide the item; only
    // FadeOut does so below.
    ASSERT_TRUE(hat->sceneObject().activeSelf());
    player->FadeOut();
    EXPECT_FALSE(hat->sceneObject().activeSelf());
    EXPECT_EQ(player->playerState, PlayerStateEnum::None);
    player->FadeIn(Vector3(0, 0.05f, 3), PlayerStateEnum::Idle);
    EXPECT_TRUE(hat->sceneObject().activeSelf());
    // Hiding did not detach the hat: it stays in the list, which is how FadeIn can show it again.
    ASSERT_EQ(player->attachedItems.size(), 1u);
}
