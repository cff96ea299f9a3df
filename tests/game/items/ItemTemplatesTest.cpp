// The item and obstacle templates as shipped: they load, their references land where the
// components expect them, pickups find their bones and the contortionist, and the shipped
// contortion reaches blades and items.

#include "../game/GameWorld.h"

#include "curves/ContortAlong.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/ParticleSystem.h"
#include "game/GameManager.h"
#include "game/Tags.h"
#include "items/BadItem.h"
#include "items/Cutter.h"
#include "items/FrameObstacle.h"
#include "items/GoodItem.h"
#include "items/Guillotine.h"
#include "items/MeshRotator.h"
#include "items/MovingCutter.h"
#include "items/ObstacleCollision.h"
#include "player/PlayerController.h"
#include "sections/BentMesh.h"

namespace {

struct ShippedTemplates : GameWorld {
    void SetUp() override {
        GameWorld::SetUp();
        // Set after the base SetUp, so that this root is the one in force when Make loads a
        // template.
        engine::Resources::SetRoot(CONTORT_DEFAULT_ASSETS);
    }
    engine::SceneObject& Make(const std::string& name) {
        std::string error;
        engine::SceneObject* t = engine::Resources::LoadTemplate("Templates/" + name, error);
        EXPECT_NE(t, nullptr) << error;
        // A reference cannot stand for a missing template, and ASSERT macros need a function
        // returning void. The expectation reports the error and the exception then ends the test.
        if (!t) throw std::runtime_error(error);
        return scene->Instantiate(*t);
    }
    static bool IsTrigger(const engine::SceneObject& o) {
        auto* box = o.GetComponent<engine::BoxCollider>();
        // An object without a box counts as no trigger, so the negative wall checks below would
        // also pass for a wall that has no box.
        return box && box->isTrigger;
    }
};

}  // namespace

TEST_F(ShippedTemplates, PickupsAreWornOnTheirAttachPoints) {
    engine::SceneObject& playerObject = Make("Player");
    PlayerController* player = playerObject.GetComponent<PlayerController>();
    ASSERT_NE(player, nullptr);
    player->FadeIn(engine::Vector3(0), PlayerStateEnum::Running);
    struct Row {
        const char* name;
        const char* bone;
    };
    for (Row r : {Row{"Hat", "HatPoint"}, Row{"Wristband", "WristPointL"}, Row{"Backpack", "BackpackPoint"}}) {
        SCOPED_TRACE(r.name);
        engine::SceneObject& item = Make(r.name);
        EXPECT_EQ(item.tag, Tags::PickupItemTag);
        EXPECT_TRUE(IsTrigger(item));
        GoodItem* good = item.GetComponent<GoodItem>();
        ASSERT_NE(good, nullptr);
        EXPECT_EQ(good->attachBone, r.bone);
        ASSERT_TRUE(good->onRingParticle);
        EXPECT_EQ(good->onRingParticle->shape, engine::ParticleShape::Ring);
        // The reference must point into this instance, not back to the template or to another
        // item's effect.
        EXPECT_EQ(good->onRingParticle->sceneObject().parent(), &item);
        ASSERT_TRUE(good->explosionParticle);
        EXPECT_FALSE(good->explosionParticle->isPlaying());
        // One model per pickup, so the contortionist gains one part per item.
        EXPECT_EQ(item.GetComponentsInChildren<engine::MeshFilter>().size(), 1u);

        // No bent mesh is set up here, so the original is due for destruction after this call. No
        // frame runs inside the loop, which keeps `good` readable for the position check below.
        good->OnTriggerEnter(*player->characterController);
        // back() on an empty vector is undefined, so the test has to stop here if nothing was
        // attached.
        ASSERT_FALSE(player->attachedItems.empty());
        engine::SceneObject& worn = *player->attachedItems.back();
        EXPECT_EQ(worn.transform().parent()->sceneObject().name, r.bone);
        EXPECT_TRUE(engine::Math::Equal(worn.transform().localPosition(), good->attachPosition));
    }
    // The items add up: a later pickup does not replace one worn on another bone.
    EXPECT_EQ(player->attachedItems.size(), 3u);
}

TEST_F(ShippedTemplates, PolePartAndBadItem) {
    engine::SceneObject& part = Make("PolePart");
    EXPECT_EQ(part.tag, Tags::PolePartTag);
    EXPECT_TRUE(IsTrigger(part));
    EXPECT_NE(part.GetComponent<GoodItem>(), nullptr);
    engine::SceneObject& bad = Make("BadItem");
    EXPECT_NE(bad.GetComponent<BadItem>(), nullptr);
    EXPECT_EQ(bad.tag, Tags::BadItemTag);
}

TEST_F(ShippedTemplates, ObstaclesCarryTheirComponentsAndReferences) {
    engine::SceneObject& blade = Make("CutterBlade");
    EXPECT_NE(blade.GetComponent<Cutter>(), nullptr);
    EXPECT_TRUE(IsTrigger(blade));

    engine::SceneObject& rig = Make("MovingCutter");
    MovingCutter* mc = rig.GetComponent<MovingCutter>();
    ASSERT_NE(mc, nullptr);
    ASSERT_TRUE(mc->cutter);
    // Instantiating must redirect the reference to the blade under this very rig; a link to the
    // template's blade would pass the null check above.
    EXPECT_EQ(mc->cutter->parent(), &rig);
    EXPECT_NE(mc->cutter->GetComponent<Cutter>(), nullptr);
    EXPECT_GT(mc->border, 0.0f);

    engine::SceneObject& g = Make("Guillotine");
    Guillotine* guillotine = g.GetComponent<Guillotine>();
    ASSERT_NE(guillotine, nullptr);
    ASSERT_TRUE(guillotine->leftGuillotine);
    ASSERT_TRUE(guillotine->rightGuillotine);
    // Both references could be set and still name the same blade, which the two checks above would
    // not notice.
    EXPECT_NE(guillotine->leftGuillotine.get(), guillotine->rightGuillotine.get());
    float y = guillotine->leftGuillotine->transform().localPosition().y;
    // The blade has to start strictly between the two limits, not on either of them.
    EXPECT_GT(y, Guillotine::min);
    EXPECT_LT(y, Guillotine::max);
    EXPECT_EQ(guillotine->leftGuillotine->tag, Tags::WallObstacleTag);

    engine::SceneObject& frame = Make("Frame");
    EXPECT_NE(frame.GetComponent<FrameObstacle>(), nullptr);
    EXPECT_TRUE(IsTrigger(frame));
    EXPECT_FALSE(frame.GetComponentsInChildren<ObstacleCollision>().empty());

    EXPECT_NE(Make("SpinningStar").GetComponent<MeshRotator>(), nullptr);
    for (const char* wall : {"WallSegment", "WallSegmentWide", "WallSegmentTall"}) {
        engine::SceneObject& w = Make(wall);
        EXPECT_EQ(w.tag, Tags::WallObstacleTag) << wall;
        // Walls are solid, unlike the blade and the frame above, which are triggers.
        EXPECT_FALSE(IsTrigger(w)) << wall;
    }
}

TEST_F(ShippedTemplates, PickupJoinsTheShippedContortionistAtItsStretchPose) {
    // The pickup finds the contortionist through the manager's bentMesh, so the manager must exist
    // and be given the mesh before the first contact.
    GameManager& gm = scene->CreateObject("GameManager").AddComponent<GameManager>();
    engine::SceneObject& body = Make("Contortionist");
    body.transform().SetPosition(engine::Vector3(0, -100, 0));  // where the levels keep it
    BentMesh* bent = body.GetComponent<BentMesh>();
    ASSERT_NE(bent, nullptr);
    // The merge has to come before the count is read, or `parts` would not be the baseline that
    // each pickup raises by one.
    bent->CombineMesh();
    gm.bentMesh = engine::Ref<BentMesh>(*bent);
    int parts = bent->Mesh()->subMeshCount();
    PlayerController* player = Make("Player").GetComponent<PlayerController>();
    player->FadeIn(engine::Vector3(0), PlayerStateEnum::Running);
    int joined = 0;
    for (const char* name : {"Hat", "Wristband", "Backpack"}) {
        GoodItem* item = Make(name).GetComponent<GoodItem>();
        item->OnTriggerEnter(*player->characterController);
        ++joined;
        EXPECT_EQ(item->transform().parent(), &body.transform()) << name;
        // The count grows in step with the loop: parts + 1 after the hat, parts + 2 after the
        // wristband, parts + 3 after the backpack.
        EXPECT_EQ(bent->Mesh()->subMeshCount(), parts + joined) << name;
        // Close to the body, not left behind on the track.
        engine::Vector3 local = body.transform().InverseTransformPoint(item->transform().position());
        // The reference point lies 1.3 above the body's origin. With the body at y = -100 and
        // unscaled, an item left at track height 0 would have a local y of 100, some 98.7 away,
        // and fail clearly.
        EXPECT_LT(glm::length(local - engine::Vector3(0, 1.3f, 0)), 1.0f) << name;
    }
}

TEST_F(ShippedTemplates, ShippedContortionReachesCuttersAndItems) {
    scene->CreateObject("GameManager").AddComponent<GameManager>();
    engine::SceneObject& section = scene->CreateObject("BentSection");
    engine::SceneObject& contortionObject = Make("Contortion");
    // The contortion hangs under a section object, as it does in the hand-built cutter tests.
    contortionObject.transform().SetParent(&section.transform());
    ContortAlong* contortion = contortionObject.GetComponent<ContortAlong>();
    ASSERT_NE(contortion, nullptr);
    ASSERT_TRUE(contortion->leftCollision);
    ASSERT_TRUE(contortion->rightCollision);
    // One frame runs first, so the blade and the part are placed where the collision objects stand
    // after an update, not where the template put them.
    Frame();
    // A blade and a pole part right where the two collision objects are.
    engine::SceneObject& blade = Make("CutterBlade");
    blade.transform().SetPosition(contortion->leftCollision->transform().position());
    engine::SceneObject& part = Make("PolePart");
    part.transform().SetPosition(contortion->rightCollision->transform().position() - engine::Vector3(0, 0.5f, 0));
    // OnTriggerEnter is not called by hand here: the overlaps have to be found by the engine
    // during these frames, which also tests the shipped tags, boxes and bodies.
    Frames(2);
    EXPECT_TRUE(blade.GetComponent<Cutter>()->alreadyCut);
    EXPECT_TRUE(contortion->falling);
    // The contortionist switches the part off instead of collecting it, so the object still exists
    // and the reference stays valid.
    EXPECT_FALSE(part.activeSelf());
}
