// The bent section: carrying the contortionist between its markers, arrival, the last-section
// test, reset, the trigger volume; and the bent-section pool.

#include "../game/GameWorld.h"

#include "curves/ContortAlong.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "sections/BentGameplay.h"
#include "sections/EndLevelGameplay.h"
#include "sections/PoolManager.h"
#include "sections/RunGameplay.h"

using engine::Vector3;

namespace {

// Builds a bent section in code. The pointers stay null until a test calls Build, which lets each
// test choose the distance between the markers and the section that follows. The contortionist,
// its pole and its contortion hang below the section root, so moving the contortionist carries the
// other two along.
class BentSection : public GameWorld {
protected:
    BentGameplay* bent = nullptr;
    engine::SceneObject* root = nullptr;
    engine::SceneObject* contortionist = nullptr;
    engine::SceneObject* pole = nullptr;
    engine::Transform* startArrow = nullptr;
    engine::Transform* endArrow = nullptr;

    engine::SceneObject& Child(const std::string& name, engine::SceneObject& parent, Vector3 local = Vector3(0.0f)) {
        engine::SceneObject& o = scene->CreateObject(name);
        // The false keeps the child's local values instead of its world position; the local
        // position is then set outright.
        o.transform().SetParent(&parent.transform(), false);
        o.transform().SetLocalPosition(local);
        return o;
    }
    /// A section at z = 50 with its end marker `distance` ahead; `next` follows it.
    void Build(float distance, GameplayBase* next = nullptr) {
        root = &scene->CreateObject("Bent");
        // Away from the origin, so that mixing up local and world positions would show in the
        // results.
        root->transform().SetPosition(Vector3(0.0f, 0.0f, 50.0f));
        startArrow = &Child("StartArrow", *root).transform();
        endArrow = &Child("EndArrow", *root, Vector3(0.0f, 0.0f, distance)).transform();
        contortionist = &Child("Contortionist", *root, Vector3(0.0f, 0.0f, 0.0f));
        pole = &Child("Pole", *contortionist);
        engine::SceneObject& contortion = Child("Contortion", *contortionist);
        ContortAlong& c = contortion.AddComponent<ContortAlong>();
        bent = &root->AddComponent<BentGameplay>();
        bent->pole = engine::Ref<engine::SceneObject>(pole);
        bent->contortionist = engine::Ref<engine::SceneObject>(contortionist);
        bent->spline = engine::Ref<ContortAlong>(&c);
        bent->startArrow = engine::Ref<engine::Transform>(startArrow);
        bent->endArrow = engine::Ref<engine::Transform>(endArrow);
        // A null `next` leaves the reference empty, meaning no section follows.
        bent->nextGameplay = engine::Ref<GameplayBase>(next);
        bent->OnCreate();  // the offset needs the markers linked above
    }
};

}  // namespace

// The carry speed is 2.5 units per second, so 10 units take 4 s, or 120 frames of 1/30 s. After
// 119 frames the contortionist is at 50 + 9.917 = 59.917 and not yet done; the next frame
// completes the way.
TEST_F(BentSection, MarkersTenUnitsApartArriveAfterFourSeconds) {
    auto& run = scene->CreateObject("Run").AddComponent<RunGameplay>();
    Build(10.0f, &run);
    Frame();  // first enabled: reset before the first frame of play
    bent->isPlay = true;
    Frames(119);
    EXPECT_FALSE(bent->bentDone);
    EXPECT_NEAR(contortionist->transform().position().z, 50.0f + 119.0f * 2.5f / 30.0f, 1e-3f);
    Frame();
    EXPECT_TRUE(bent->bentDone);
    EXPECT_FALSE(contortionist->activeSelf());  // not the last section: handed over at once
    // The start marker travels as well and ends on the end marker, at 50 + 10.
    EXPECT_NEAR(startArrow->position().z, 60.0f, 1e-3f);
}

TEST_F(BentSection, AStartWithinAThousandthOfTheEndFinishesInTheFirstFrame) {
    auto& run = scene->CreateObject("Run").AddComponent<RunGameplay>();
    // 0.0009 is just inside the arrival tolerance of 0.001, and far less than one frame's step of
    // 2.5 / 30, about 0.083.
    Build(0.0009f, &run);
    Frame();
    bent->isPlay = true;
    Frame();
    EXPECT_TRUE(bent->bentDone);
}

TEST_F(BentSection, NothingMovesWhileTheContortionFallsOrBeforePlay) {
    auto& run = scene->CreateObject("Run").AddComponent<RunGameplay>();
    Build(10.0f, &run);
    Frames(10);
    // Compared exactly, not within a tolerance: before play the marker must not have been touched
    // at all.
    EXPECT_EQ(startArrow->localPosition(), Vector3(0.0f));
    bent->isPlay = true;
    // The section is now playing, so the falling flag alone has to hold it still.
    bent->spline->falling = true;
    Frames(10);
    EXPECT_EQ(startArrow->localPosition(), Vector3(0.0f));
    EXPECT_FALSE(bent->bentDone);
}

TEST_F(BentSection, LastBentSectionIsTheOneBeforeTheEndOfTheLevel) {
    auto& run = scene->CreateObject("Run").AddComponent<RunGameplay>();
    auto& end = scene->CreateObject("End").AddComponent<EndLevelGameplay>();
    auto& other = scene->CreateObject("Other").AddComponent<BentGameplay>();
    Build(10.0f);
    struct Case {
        GameplayBase* next;
        bool last;
    };
    // Only an EndLevelGameplay as the next section makes this one the last. No next section at all
    // does not count, nor does a run or another bent section.
    for (Case c : {Case{nullptr, false}, Case{&run, false}, Case{&other, false}, Case{&end, true}}) {
        bent->nextGameplay = engine::Ref<GameplayBase>(c.next);
        EXPECT_EQ(bent->IsLastBentGameplay(), c.last) << (c.next ? c.next->name() : "none");
    }
}

TEST_F(BentSection, ResetPutsEverythingBackAndShortensTheLastSectionsPole) {
    auto& end = scene->CreateObject("End").AddComponent<EndLevelGameplay>();
    Build(10.0f, &end);
    // Everything up to the reset is put into a state unlike the starting one, so each check below
    // proves that ResetGameplay wrote the value back.
    startArrow->SetLocalPosition(Vector3(0.0f, 0.0f, 4.0f));
    contortionist->transform().SetLocalPosition(Vector3(0.0f, 0.0f, 4.0f));
    contortionist->SetActive(false);
    bent->isPlay = bent->bentDone = true;
    bent->speed = 9.0f;
    bent->spline->falling = true;
    bent->ResetGameplay();
    EXPECT_FALSE(bent->isPlay);
    EXPECT_FALSE(bent->bentDone);
    EXPECT_EQ(bent->speed, 2.5f);
    EXPECT_EQ(startArrow->localPosition(), Vector3(0.0f));
    EXPECT_EQ(contortionist->transform().localPosition(), Vector3(0.0f));
    EXPECT_TRUE(contortionist->activeSelf());
    EXPECT_FALSE(bent->spline->falling);
    EXPECT_FALSE(bent->spline->contortAlongEnabled);
    // A section followed by the end of the level starts with a pole of one sixth of full length;
    // any other starts with a scale of 1, as the trigger test shows.
    EXPECT_FLOAT_EQ(pole->transform().localScale().y, 0.16666667f);
}

TEST_F(BentSection, OnlyThePlayerEnteringTheVolumeStartsTheSection) {
    auto& run = scene->CreateObject("Run").AddComponent<RunGameplay>();
    Build(10.0f, &run);
    engine::SceneObject& bentPlayer = scene->CreateObject("LeftCollision");
    // Both objects carry the same kind of collider, so the tag is what tells the contortionist's
    // own parts from the player.
    bentPlayer.tag = "BentPlayer";
    auto& other = bentPlayer.AddComponent<engine::BoxCollider>();
    Frame();
    // Called directly, so no physics overlap is needed and the outcome depends on the collider's
    // object alone.
    bent->OnTriggerEnter(other);
    Frames(3);
    EXPECT_FALSE(bent->isPlay);
    EXPECT_EQ(startArrow->localPosition(), Vector3(0.0f));
    engine::SceneObject& player = scene->CreateObject("Player");
    player.tag = "Player";
    bent->OnTriggerEnter(player.AddComponent<engine::BoxCollider>());
    Frame();
    EXPECT_TRUE(bent->isPlay);
    EXPECT_FLOAT_EQ(pole->transform().localScale().y, 1.0f);  // not the last section: a full pole
}

namespace {

// Sets up a pool with no sections and leaves hasBentSections for each test to switch on.
class BentPool : public GameWorld {
protected:
    ::Pool::PoolManager* pool = nullptr;
    void SetUp() override {
        GameWorld::SetUp();
        pool = &scene->CreateObject("PoolManager").AddComponent<::Pool::PoolManager>();
    }
    // Adds a section to the pool's list. Being active marks it as in use, so `active` decides
    // whether the pool may hand it out.
    BentGameplay& Pooled(bool active) {
        engine::SceneObject& o = scene->CreateObject("Pooled");
        auto& b = o.AddComponent<BentGameplay>();
        o.SetActive(active);
        pool->bentSections.emplace_back(&b);
        return b;
    }
};

}  // namespace

// Three separate reasons for null: the pool is not switched on, it is on but empty, and its only
// section is already in use.
TEST_F(BentPool, NoPoolEmptyPoolAndExhaustedPoolGiveNone) {
    EXPECT_EQ(pool->GetBentSection(Vector3(1.0f), 3), nullptr);
    pool->hasBentSections = true;
    EXPECT_EQ(pool->GetBentSection(Vector3(1.0f), 3), nullptr);
    Pooled(true);
    EXPECT_EQ(pool->GetBentSection(Vector3(1.0f), 3), nullptr);
}

TEST_F(BentPool, TheFirstInactiveSectionIsPlacedActivatedAndRenumbered) {
    pool->hasBentSections = true;
    Pooled(true);
    BentGameplay& second = Pooled(false);
    BentGameplay& third = Pooled(false);
    // The first section is active and is passed over. Handing out the second activates it, so the
    // next request moves on to the third, and the one after that finds nothing left.
    EXPECT_EQ(pool->GetBentSection(Vector3(0.0f, 0.0f, 40.0f), 7), &second);
    EXPECT_TRUE(second.sceneObject().activeSelf());
    EXPECT_EQ(second.gameplayId, 7);
    EXPECT_EQ(second.transform().position(), Vector3(0.0f, 0.0f, 40.0f));
    EXPECT_FALSE(third.sceneObject().activeSelf());
    EXPECT_EQ(pool->GetBentSection(Vector3(0.0f), 8), &third);
    EXPECT_EQ(pool->GetBentSection(Vector3(0.0f), 9), nullptr);
}

TEST_F(BentSection, ThePoleLeansWithTheBalanceTowardsTheSinkingSide) {
    auto& run = scene->CreateObject("Run").AddComponent<RunGameplay>();
    Build(10.0f, &run);
    Frame();
    bent->isPlay = true;
    struct Row {
        float rate;
        float lean;  // degrees, positive: the pole's top to the right (+x)
    };
    // The right collision object sinks as the rate climbs, so the top leans right; a wrapped rate
    // is past the upper limit.
    for (Row r : {Row{0.905f, 0.0f}, Row{0.95f, 14.2105f}, Row{0.86f, -14.2105f}, Row{0.81f, -30.0f}, Row{0.02f, 30.0f}}) {
        SCOPED_TRACE(r.rate);
        bent->spline->SetRateValue(r.rate);
        // The pole takes up the new rate during the frame, not in SetRateValue.
        Frame();
        // The pole's own up direction in world space. It has length 1 only because this section is
        // not the last and its pole has full scale; sine and cosine of the lean can then be
        // compared directly.
        Vector3 up = pole->transform().TransformPoint(Vector3(0.0f, 1.0f, 0.0f)) - pole->transform().position();
        EXPECT_NEAR(up.x, std::sin(glm::radians(r.lean)), 1e-3f);
        EXPECT_NEAR(up.y, std::cos(glm::radians(r.lean)), 1e-3f);
    }
    bent->ResetGameplay();
    EXPECT_TRUE(engine::Math::Equal(pole->transform().localRotation(), engine::Math::Identity()));
}
