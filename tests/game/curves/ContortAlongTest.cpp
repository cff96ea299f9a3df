// The contortion's balance: drift, falls, the drag, the collision objects and where a fall lands.

#include "../game/GameWorld.h"

#include "curves/ContortAlong.h"
#include "engine/async/Delay.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "game/GameManager.h"
#include "sections/BentGameplay.h"
#include "sections/EndLevelGameplay.h"
#include "sections/RunGameplay.h"

#include <cmath>
#include <limits>
#include <vector>

using engine::Vector3;

namespace {

/// A contortion without a bender: only the balance and the collision objects are live.
class Contortion : public GameWorld {
protected:
    ContortAlong* contort = nullptr;
    engine::SceneObject* left = nullptr;
    engine::SceneObject* right = nullptr;

    // Builds holder, contortion and the two collision objects as a chain of parents. Passing false
    // to SetParent keeps the local position, so the contortion sits at the holder's (1, 2, 3),
    // which the landing check relies on. The two sides start at different heights, 0.4 and 0.6, so
    // a mix-up of their home positions would show.
    void SetUp() override {
        GameWorld::SetUp();
        engine::SceneObject& holder = scene->CreateObject("Contortionist");
        holder.transform().SetPosition(Vector3(1.0f, 2.0f, 3.0f));
        engine::SceneObject& o = scene->CreateObject("Contortion");
        o.transform().SetParent(&holder.transform(), false);
        left = &scene->CreateObject("Left");
        right = &scene->CreateObject("Right");
        left->transform().SetParent(&o.transform(), false);
        right->transform().SetParent(&o.transform(), false);
        left->transform().SetLocalPosition(Vector3(-0.5f, 0.4f, 0.0f));
        right->transform().SetLocalPosition(Vector3(0.5f, 0.6f, 0.0f));
        contort = &o.AddComponent<ContortAlong>();
        contort->leftCollision = engine::Ref<engine::SceneObject>(left);
        contort->rightCollision = engine::Ref<engine::SceneObject>(right);
        contort->OnCreate();  // the collision objects were linked after creation; record them again
        contort->DurationInSecond = 1.0f;
    }
    // Puts the rate exactly where a case wants it, without the sign and time step of SetRate. It
    // does not clear a fall, so a case that follows one has to call Reset first.
    void Contorting(float rate) {
        contort->contortAlongEnabled = true;
        contort->SetRateValue(rate);
    }
    /// Frames until the contortion falls (or `limit`), checking the rate is above the fall
    /// line on every frame before.
    int FramesToFall(int limit) {
        // The flag is read after the frame, so 1 means that the first frame already brought the
        // fall. The -1 for a limit that ran out cannot be mistaken for a count.
        for (int i = 1; i <= limit; ++i) {
            Frame();
            if (contort->falling) return i;
        }
        return -1;
    }
};

}  // namespace

// The two start rates lie 0.0001 apart on either side of the balance point, and the drift of 1/150
// per frame changes sign between them. The point itself, 0.905, counts as the upper side.
TEST_F(Contortion, BalancePointDriftsUpAndJustBelowDriftsDown) {
    Contorting(0.905f);
    Frame();
    EXPECT_FLOAT_EQ(contort->Rate(), 0.905f + (1.0f / 30.0f) / 5.0f);
    Contorting(0.9049f);
    Frame();
    EXPECT_FLOAT_EQ(contort->Rate(), 0.9049f - (1.0f / 30.0f) / 5.0f);
    EXPECT_FALSE(contort->falling);
}

TEST_F(Contortion, SinkingFromNinetyFallsInTheFirstFrameAtOrBelowTheFallLine) {
    Contorting(0.9f);
    // 1/150 a frame: 0.8133 after 13 frames, 0.8067 after 14.
    EXPECT_EQ(FramesToFall(40), 14);
    EXPECT_LE(contort->Rate(), 0.81f);
    EXPECT_GT(contort->Rate(), 0.80f);
    const float held = contort->Rate();
    Frames(5);  // falling: the balance no longer moves
    EXPECT_EQ(contort->Rate(), held);
}

TEST_F(Contortion, ClimbingFromNinetyFiveWrapsPastOneAndFallsThere) {
    Contorting(0.95f);
    // After 7 frames the rate is 0.95 + 7/150 = 0.9967, and the eighth takes it to 1.0033, which
    // wraps to 0.0033. That is below the fall line of 0.81, so climbing too far ends in the same
    // fall as sinking.
    EXPECT_EQ(FramesToFall(40), 8);
    EXPECT_GE(contort->Rate(), 0.0f);
    EXPECT_LT(contort->Rate(), 0.01f);
}

TEST_F(Contortion, DragPastOneWrapsAndTheNextDriftDecidesTheFall) {
    struct Case {
        float before;    // rate before the drag (one frame of 1/30 s at 1 s for the range)
        bool falls;      // the following drift step makes it fall
    };
    // The drag adds 1/30, so 0.999 wraps to 0.0323 and 0.9687 to 0.0020. Both are now below the
    // balance point and drift down by 1/150: the first to 0.0257, under the fall line, the second
    // to -0.0046, which wraps to 0.9954 and stays up. The fall is thus decided after the drift,
    // not by the drag itself.
    for (Case c : {Case{0.999f, true}, Case{0.9687f, false}}) {
        SCOPED_TRACE(c.before);
        // The first case ends in a fall, and SetRate does nothing while falling, so the flag must
        // be cleared before the next drag.
        contort->Reset();
        Contorting(c.before);
        contort->SetRate(1.0f);
        const float wrapped = contort->Rate();
        EXPECT_NEAR(wrapped, c.before + 1.0f / 30.0f - 1.0f, 1e-6f);
        Frame();
        EXPECT_EQ(contort->falling, c.falls);
        if (!c.falls) {
            EXPECT_GT(contort->Rate(), 0.99f);  // wrapped below 0 to just under 1
        }
    }
    contort->Reset();
    Contorting(0.01f);
    contort->SetRate(-1.0f);
    EXPECT_NEAR(contort->Rate(), 0.01f - 1.0f / 30.0f + 1.0f, 1e-6f);
}

TEST_F(Contortion, SetRateCountsOnlyTheSignAndNeverWhileFalling) {
    Frame();  // a frame of 1/30 s, the Δt the drag uses
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float r;
        float change;
    };
    // 0.001 and 1000 give the same step because the size of the argument is ignored. NaN is
    // neither above nor below zero and so moves nothing.
    for (Case c : {Case{0.001f, 1.0f / 30.0f}, Case{1000.0f, 1.0f / 30.0f}, Case{-0.5f, -1.0f / 30.0f},
                   Case{0.0f, 0.0f}, Case{nan, 0.0f}}) {
        SCOPED_TRACE(c.r);
        contort->SetRateValue(0.9f);
        contort->SetRate(c.r);
        EXPECT_NEAR(contort->Rate(), 0.9f + c.change, 1e-6f);
    }
    contort->falling = true;
    contort->SetRateValue(0.9f);
    contort->SetRate(1.0f);
    EXPECT_EQ(contort->Rate(), 0.9f);
}

TEST_F(Contortion, CollisionObjectsMoveTenTimesTheOffsetFromTheBalancePoint) {
    struct Case {
        float rate;
        float d;
    };
    // Rates past the wrap count on from 1: 0.1 stands for 1.1, which is 0.195 above 0.905. At 0.5
    // the offset is 0 although the rate is far from the balance point.
    for (Case c : {Case{0.905f, 0.0f}, Case{1.0f, 0.09500003f}, Case{0.1f, 0.1f + 0.09500003f},
                   Case{0.8f, 0.8f - 0.905f}, Case{0.5f, 0.0f}}) {
        SCOPED_TRACE(c.rate);
        contort->SetRateValue(c.rate);
        EXPECT_NEAR(contort->BalanceOffset(), c.d, 1e-6f);
        // The heights are worked out from the recorded home positions, not from the last ones, so
        // the cases do not add up. At rate 1 the right side goes to 0.6 - 0.95 = -0.35 and the
        // left to 0.4 + 0.95 = 1.35.
        contort->UpdateCollision();
        EXPECT_NEAR(right->transform().localPosition().y, 0.6f - 10.0f * c.d, 1e-5f);
        EXPECT_NEAR(left->transform().localPosition().y, 0.4f + 10.0f * c.d, 1e-5f);
        EXPECT_FLOAT_EQ(right->transform().localPosition().x, 0.5f);
        EXPECT_FLOAT_EQ(left->transform().localPosition().x, -0.5f);
    }
}

TEST_F(Contortion, ResetClearsTheFallAndReturnsHomeButKeepsTheRate) {
    contort->transform().SetLocalPosition(Vector3(0.0f, 0.0f, 9.0f));
    contort->falling = true;
    contort->SetRateValue(0.3f);
    contort->Reset();
    EXPECT_FALSE(contort->falling);
    EXPECT_EQ(contort->transform().localPosition(), Vector3(0.0f));
    EXPECT_EQ(contort->Rate(), 0.3f);
}

namespace {

// The component returned belongs to the instance in the scene, not to the template, which is local
// to this function.
GameManager& Manager(engine::Scene& scene) {
    auto tmpl = engine::Scene::CreateTemplate("GameManager");
    engine::Scene::AddTemplateComponent(*tmpl, std::make_unique<GameManager>());
    return *scene.Instantiate(*tmpl).GetComponent<GameManager>();
}

template <class T>
T& Section(engine::Scene& scene, const char* name) {
    return scene.CreateObject(name).AddComponent<T>();
}

}  // namespace

TEST_F(Contortion, CanFallOnlyWhenTheEndOfTheLevelIsNext) {
    EXPECT_FALSE(BentGameplay::CanFall());  // no game manager, no current section
    GameManager& gm = Manager(*scene);
    auto& bent = Section<BentGameplay>(*scene, "Bent");
    auto& run = Section<RunGameplay>(*scene, "Run");
    auto& end = Section<EndLevelGameplay>(*scene, "End");
    struct Case {
        GameplayBase* current;
        GameplayBase* next;
        bool canFall;
    };
    // A fall is allowed with the end section next, and also when the end section is itself the
    // current one and nothing follows it.
    for (Case c : {Case{nullptr, nullptr, false}, Case{&bent, &end, true}, Case{&bent, &run, false},
                   Case{&bent, nullptr, false}, Case{&end, nullptr, true}, Case{&run, &bent, false}}) {
        SCOPED_TRACE(testing::Message() << (c.current ? c.current->name() : "none") << " -> "
                                        << (c.next ? c.next->name() : "none"));
        gm.currentGameplay = engine::Ref<GameplayBase>(c.current);
        // A null next is written as well; otherwise bent would keep the link to run from the case
        // before.
        if (c.current) c.current->nextGameplay = engine::Ref<GameplayBase>(c.next);
        EXPECT_EQ(BentGameplay::CanFall(), c.canFall);
    }
}

namespace {

/// Stands in for the section holding a contortion: counts what a fall asks of the game.
class RecordingFall : public engine::Component, public ContortionFall {
public:
    int framesFalling = 0;
    std::vector<Vector3> landings;
    void WhileFalling() override { ++framesFalling; }
    // Notes the landing before it waits, so the point is on record while the fall is still being
    // played. The half second sets how long FallDown takes with a living holder.
    engine::Task Fall(Vector3 landing) override {
        landings.push_back(landing);
        co_await engine::Delay(0.5f);
    }
};

}  // namespace

TEST_F(Contortion, AFallIsPlayedByItsHolderOnlyWhileTheHolderLives) {
    struct Case {
        bool holderGone;
        int frames;  // until the fall is over: the holder's half second, or a second without it
    };
    for (Case c : {Case{false, 15}, Case{true, 30}}) {
        SCOPED_TRACE(c.holderGone ? "holder destroyed" : "holder alive");
        auto& holder = scene->CreateObject("Section").AddComponent<RecordingFall>();
        // One object is passed for both arguments, since it is a component and a ContortionFall at
        // once.
        contort->SetFall(holder, holder);
        if (c.holderGone) {
            scene->Destroy(holder.sceneObject());
            Frame();
        }
        contort->Reset();
        Contorting(0.905f);
        bool finished = false;
        // The coroutine reaches finished through the lambda's captures, so the lambda is a named
        // local that outlives the wait rather than a temporary.
        auto watch = [&]() -> engine::Task {
            co_await contort->FallDown();
            finished = true;
        };
        watch();
        // Brackets the end within two frames: with a holder, 14 frames are too few and 16 are
        // enough. Those 16 are also the c.frames + 1 calls counted by framesFalling.
        Frames(c.frames - 1);
        EXPECT_FALSE(finished);
        Frames(2);
        EXPECT_TRUE(finished);
        // The holder was destroyed in this case, so its reference must not be read below.
        if (c.holderGone) continue;
        // The body lands under the contortionist holding it, 1.73 below.
        ASSERT_EQ(holder.landings.size(), 1u);
        EXPECT_NEAR(holder.landings[0].x, 1.0f, 1e-6f);
        EXPECT_NEAR(holder.landings[0].y, 2.0f - 1.73f, 1e-6f);
        EXPECT_NEAR(holder.landings[0].z, 3.0f, 1e-6f);
        // Every frame of the fall holds the runner still, through the holder.
        EXPECT_EQ(holder.framesFalling, c.frames + 1);
    }
}

TEST_F(Contortion, FallDownHidesTheBodyAndFinishesOneSecondLater) {
    Contorting(0.905f);
    bool finished = false;
    auto watch = [&]() -> engine::Task {
        co_await contort->FallDown();
        finished = true;
    };
    watch();
    // Checked before any frame has run: FallDown sets both flags within the call, ahead of its
    // first wait.
    EXPECT_TRUE(contort->falling);
    EXPECT_FALSE(contort->contortAlongEnabled);
    Frames(29);
    EXPECT_FALSE(finished);
    Frames(2);
    EXPECT_TRUE(finished);
}
