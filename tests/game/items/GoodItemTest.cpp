/*
 * Brings a collectible item into contact with the runner or the contortionist and checks what each
 * contact leaves behind. The fixture builds trigger boxes carrying the item component; tests
 * either run the player through them or call OnTriggerEnter directly where the exact order of
 * contacts matters. The item's tag picks the outcome for the runner: a pole part raises a count, a
 * pickup is copied onto a bone, and an untagged item is just marked. Destroyed objects disappear
 * once a frame has run, so checks on them go through engine::Ref.
 */
#include "ItemWorld.h"

#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "items/GoodItem.h"
#include "sections/BentMesh.h"

using engine::Vector3;

namespace {

struct GoodItemWorld : ItemWorld {
    /// A trigger box with a GoodItem, tagged `tag`, standing at `position`.
    GoodItem& MakeItem(const std::string& name, const std::string& tag, Vector3 position) {
        engine::SceneObject& o = scene->CreateObject(name);
        o.tag = tag;
        o.transform().SetPosition(position);
        auto& box = o.AddComponent<engine::BoxCollider>();
        box.isTrigger = true;
        box.size = Vector3(0.5f);
        return o.AddComponent<GoodItem>();
    }

    static void AddMesh(engine::SceneObject& o, const char* shader) {
        o.AddComponent<engine::MeshFilter>().sharedMesh = engine::MeshPrimitives::Cube();
        o.AddComponent<engine::MeshRenderer>().sharedMaterials = {std::make_shared<engine::Material>(shader)};
    }

    /// The contortionist's body: its own mesh holder and one body part.
    BentMesh& MakeBentMesh() {
        engine::SceneObject& root = scene->CreateObject("BentCharacter");
        root.AddComponent<engine::MeshFilter>();
        root.AddComponent<engine::MeshRenderer>();
        // Only the torso brings a mesh, as the root's filter starts without one, so the merged
        // mesh begins with a single submesh.
        AddMesh(scene->CreateObject("Torso", &root), "Lit");
        return root.AddComponent<BentMesh>();
    }
};

}  // namespace

TEST_F(GoodItemWorld, PolePartEnteredTwiceInOneFrameCountsOnce) {
    GoodItem& part = MakeItem("PolePart", Tags::PolePartTag, Vector3(5, 0.5f, 0));
    // The plain reference dangles once the object is destroyed; the Ref turns false instead and
    // can still be tested after the frame.
    engine::Ref<engine::SceneObject> object(part.sceneObject());
    part.OnTriggerEnter(PlayerCollider());
    // The object outlives the first contact until the frame runs, so the second call reaches a
    // live item and alreadyUsed has to stop it. The count starts at 1 and ends at 2, not 3.
    part.OnTriggerEnter(PlayerCollider());
    EXPECT_FLOAT_EQ(player->numOfPoleCollected, 2.0f);
    EXPECT_TRUE(part.alreadyUsed);
    Frame();
    EXPECT_FALSE(object);
}

TEST_F(GoodItemWorld, ThreePolePartsOnTheTrackGiveFourSixthsOfThePole) {
    // The parts stand at z = 1, 2 and 3, all within the run. Starting from 1, the count reaches 4,
    // and the length is that count over 6.
    for (int i = 0; i < 3; ++i) MakeItem("PolePart" + std::to_string(i), Tags::PolePartTag, Vector3(0, 0.5f, 1.0f + i));
    Run(30);  // 4 units forward through all three
    EXPECT_GT(player->transform().position().z, 3.5f);
    EXPECT_FLOAT_EQ(player->numOfPoleCollected, 4.0f);
    EXPECT_FLOAT_EQ(player->PoleLength(), 4.0f / 6.0f);
    EXPECT_EQ(scene->Find("PolePart0"), nullptr);
    EXPECT_EQ(scene->Find("PolePart2"), nullptr);
}

TEST_F(GoodItemWorld, PickupIsWornByTheRunnerAndMergedIntoTheBentMesh) {
    BentMesh& bent = MakeBentMesh();
    gm->bentMesh = engine::Ref<BentMesh>(bent);
    ASSERT_EQ(bent.Mesh()->subMeshCount(), 1);

    GoodItem& hat = MakeItem("Hat", Tags::PickupItemTag, Vector3(0, 0.5f, 1.5f));
    AddMesh(hat.sceneObject(), "Unlit");
    // Scale and rotation are deliberately uneven, so that a reset which was skipped shows up in
    // the checks on the copy and on the original.
    hat.transform().SetLocalScale(Vector3(2, 3, 4));
    hat.transform().SetLocalRotation(engine::Math::Euler(10, 45, 0));
    hat.attachBone = "HatPoint";
    hat.attachPosition = Vector3(0, 0.1f, 0);
    hat.attachRotation = Vector3(0, 90, 0);
    hat.stretchPosition = Vector3(1, 2, 3);
    hat.stretchRotation = Vector3(0, 0, 30);
    // The hat outlives the pickup but its collider does not, so the box needs a Ref of its own.
    engine::Ref<engine::BoxCollider> originalBox(hat.GetComponent<engine::BoxCollider>());

    Run(15);  // 2 units forward, through the hat

    ASSERT_EQ(player->attachedItems.size(), 1u);
    engine::SceneObject& copy = *player->attachedItems[0];
    GoodItem* worn = copy.GetComponent<GoodItem>();
    ASSERT_NE(worn, nullptr);
    // The runner wears a copy; the original goes to the contortionist, which is why the two are
    // checked separately below.
    EXPECT_NE(worn, &hat);
    // Scale and rotation were reset before the copy was made: it was created upright, unscaled.
    EXPECT_TRUE(engine::Math::Equal(worn->_rotation, engine::Math::Identity()));
    EXPECT_TRUE(engine::Math::Equal(copy.transform().localScale(), Vector3(1)));
    EXPECT_EQ(copy.transform().parent()->sceneObject().name, "HatPoint");
    EXPECT_TRUE(engine::Math::Equal(copy.transform().localPosition(), Vector3(0, 0.1f, 0)));
    EXPECT_TRUE(engine::Math::Equal(copy.transform().localRotation(), engine::Math::Euler(0, 90, 0)));
    // Without a collider the worn copy cannot trigger another pickup while it travels with the
    // runner.
    EXPECT_EQ(copy.GetComponent<engine::BoxCollider>(), nullptr);
    EXPECT_FALSE(worn->alreadyUsed);

    // The original joined the contortionist at its stretch pose and was merged into its mesh.
    EXPECT_TRUE(hat.alreadyUsed);
    EXPECT_EQ(hat.transform().parent(), &bent.transform());
    // The body is not moved in this test, so the stretch pose, which is relative to it, can be
    // compared with world values directly.
    EXPECT_TRUE(engine::Math::Equal(hat.transform().position(), Vector3(1, 2, 3)));
    EXPECT_TRUE(engine::Math::Equal(hat.transform().rotation(), engine::Math::Euler(0, 0, 30)));
    EXPECT_TRUE(engine::Math::Equal(hat.transform().localScale(), Vector3(1)));
    // The merged mesh now shows the hat, so the original is switched off rather than destroyed.
    EXPECT_FALSE(hat.sceneObject().activeSelf());
    EXPECT_FALSE(originalBox);
    // The torso's submesh plus the hat's make 2, and the hat's material follows at index 1, in
    // step with its submesh.
    EXPECT_EQ(bent.Mesh()->subMeshCount(), 2);
    ASSERT_EQ(bent.Materials().size(), 2u);
    EXPECT_EQ(bent.Materials()[1]->shader(), "Unlit");
}

TEST_F(GoodItemWorld, PickupWithoutBentMeshIsOnlyWornByTheRunner) {
    // The capture has to exist before the run, because the message is logged during the contact.
    engine::LogCapture log;
    GoodItem& hat = MakeItem("Hat", Tags::PickupItemTag, Vector3(0, 0.5f, 1.5f));
    hat.attachBone = "HatPoint";
    engine::Ref<engine::SceneObject> original(hat.sceneObject());
    Run(15);
    ASSERT_EQ(player->attachedItems.size(), 1u);
    EXPECT_TRUE(player->attachedItems[0]);
    EXPECT_EQ(player->attachedItems[0]->transform().parent()->sceneObject().name, "HatPoint");
    EXPECT_FALSE(original);
    EXPECT_EQ(log.Count("GoodItem: \"Hat\" has no bent character mesh to join; only the runner wears it"), 1);
}

TEST_F(GoodItemWorld, PlainGoodItemIsOnlyMarkedUsed) {
    // An empty tag is neither a pole part nor a pickup, so the contact sets the flag and leaves
    // object, collider and count alone.
    GoodItem& coin = MakeItem("Coin", "", Vector3(0, 0.5f, 1.5f));
    Run(15);
    EXPECT_TRUE(coin.alreadyUsed);
    EXPECT_TRUE(coin.sceneObject().activeSelf());
    EXPECT_TRUE(engine::Math::Equal(coin.transform().position(), Vector3(0, 0.5f, 1.5f)));
    EXPECT_NE(coin.GetComponent<engine::BoxCollider>(), nullptr);
    EXPECT_FLOAT_EQ(player->numOfPoleCollected, 1.0f);
    EXPECT_TRUE(player->attachedItems.empty());
}

TEST_F(GoodItemWorld, PlayerTagWithoutControllerLeavesTheItemFresh) {
    engine::SceneObject& impostor = scene->CreateObject("Impostor");
    impostor.tag = Tags::PlayerTag;
    auto& box = impostor.AddComponent<engine::BoxCollider>();
    GoodItem& part = MakeItem("PolePart", Tags::PolePartTag, Vector3(5, 0.5f, 0));
    // The tag alone is not enough: with no controller on the object the contact is dropped before
    // the flag is set, so the real player can still collect the part afterwards.
    part.OnTriggerEnter(box);
    EXPECT_FALSE(part.alreadyUsed);
    EXPECT_FLOAT_EQ(player->numOfPoleCollected, 1.0f);
    part.OnTriggerEnter(PlayerCollider());
    EXPECT_FLOAT_EQ(player->numOfPoleCollected, 2.0f);
}

TEST_F(GoodItemWorld, ContortionistDeactivatesItemsUsedOrNot) {
    engine::SceneObject& limb = scene->CreateObject("LeftCollision");
    limb.tag = Tags::BentPlayerTag;
    auto& limbBox = limb.AddComponent<engine::BoxCollider>();
    GoodItem& used = MakeItem("Used", "", Vector3(5, 0.5f, 0));
    GoodItem& fresh = MakeItem("Fresh", Tags::PickupItemTag, Vector3(-5, 0.5f, 0));
    used.OnTriggerEnter(PlayerCollider());
    ASSERT_TRUE(used.alreadyUsed);
    // alreadyUsed blocks a second pickup by the runner but must not block this contact, which
    // deactivates the item either way and leaves the flag as it was.
    used.OnTriggerEnter(limbBox);
    fresh.OnTriggerEnter(limbBox);
    EXPECT_FALSE(used.sceneObject().activeSelf());
    EXPECT_FALSE(fresh.sceneObject().activeSelf());
    EXPECT_FALSE(fresh.alreadyUsed);
}

TEST_F(GoodItemWorld, ActiveSwitchAndExplosionDriveTheParticleSystems) {
    GoodItem& item = MakeItem("Hat", Tags::PickupItemTag, Vector3(5, 0.5f, 0));
    AddMesh(item.sceneObject(), "Lit");
    auto makeEffect = [&](const char* name) {
        auto& ps = scene->CreateObject(name, &item.sceneObject()).AddComponent<engine::ParticleSystem>();
        // With automatic start off, isPlaying reflects only the calls made by the item.
        ps.playOnAwake = false;
        ps.looping = true;  // keeps playing until stopped
        return engine::Ref<engine::ParticleSystem>(ps);
    };
    item.onRingParticle = makeEffect("Ring");
    item.explosionParticle = makeEffect("Explosion");
    item.OnCreate();  // picks up the renderer added after the component
    auto* renderer = item.GetComponent<engine::MeshRenderer>();

    item.SetGoodItemActive(true);
    EXPECT_TRUE(renderer->enabled());
    EXPECT_TRUE(item.onRingParticle->isPlaying());
    item.SetGoodItemActive(false);
    EXPECT_FALSE(renderer->enabled());
    EXPECT_FALSE(item.onRingParticle->isPlaying());

    item.PlayExplosion();
    EXPECT_TRUE(item.explosionParticle->isPlaying());
    Frames(58);  // 1.93 s
    EXPECT_TRUE(item.explosionParticle->isPlaying());
    // 62 frames in total are about 2.07 s, so the stop falls between 1.93 s and that, even though
    // the effect loops.
    Frames(4);
    EXPECT_FALSE(item.explosionParticle->isPlaying());

    // Without effects both calls still work.
    GoodItem& bare = MakeItem("Bare", "", Vector3(-5, 0.5f, 0));
    bare.SetGoodItemActive(true);
    bare.PlayExplosion();
    // Runs past the two-second mark, so the delayed stop is also reached with no effect assigned.
    Frames(61);
}
