#include "ItemWorld.h"

#include "curves/ContortAlong.h"
#include "engine/physics/Rigidbody.h"
#include "game/state/EndLevelState.h"
#include "game/state/StateMachine.h"
#include "items/Cutter.h"
#include "sections/BentGameplay.h"

using engine::Vector3;
using Game::State::EndLevelReasonEnum;

namespace {

/// A runner, a cutter blade on the track and a bent section's contortionist whose left collision
/// object (tagged "BentPlayer", moved by script) can be swung into the blade.
struct CutterWorld : ItemWorld {
    Cutter* cutter = nullptr;
    ContortAlong* contortion = nullptr;
    engine::SceneObject* limb = nullptr;

    void SetUp() override {
        ItemWorld::SetUp();
        engine::SceneObject& blade = scene->CreateObject("Blade");
        blade.transform().SetPosition(Vector3(0, 0.5f, 2.0f));
        auto& box = blade.AddComponent<engine::BoxCollider>();
        box.isTrigger = true;
        box.size = Vector3(1.0f, 1.0f, 0.2f);
        cutter = &blade.AddComponent<Cutter>();

        engine::SceneObject& section = scene->CreateObject("BentSection");
        contortion = &scene->CreateObject("Contortion", &section).AddComponent<ContortAlong>();
        // The section plays the game's part of the contortion's falls (from its first frame).
        section.AddComponent<BentGameplay>().spline = engine::Ref<ContortAlong>(contortion);
        limb = &scene->CreateObject("LeftCollision", &section);
        limb->tag = Tags::BentPlayerTag;
        limb->AddComponent<engine::BoxCollider>().size = Vector3(0.3f);
        limb->AddComponent<engine::Rigidbody>().isKinematic = true;
        SwingLimb(false);
    }

    /// Moves the contortionist's collision object into the blade or well away from it.
    void SwingLimb(bool intoBlade) {
        limb->transform().SetPosition(intoBlade ? Vector3(0, 0.5f, 2.0f) : Vector3(10, 0.5f, 2.0f));
        Frame();
    }

    bool LevelEndedBy(EndLevelReasonEnum reason) const {
        return gm->stateMachine()->currentState() == gm->EndLevelState() && gm->EndLevelState()->endLevelReason == reason;
    }
};

}  // namespace

TEST_F(GameWorld, CutterSpinsAHundredDegreesPerSecondAboutItsOwnZ) {
    struct Row {
        float dt;
        int frames;
        float degrees;
    };
    for (Row r : {Row{1.0f / 30.0f, 30, 100.0f}, Row{0.1f, 3, 30.0f}}) {
        SCOPED_TRACE(r.dt);
        engine::SceneObject& blade = scene->CreateObject("Blade");
        blade.transform().SetRotation(engine::Math::Euler(0, 90, 0));  // own z is world x
        blade.AddComponent<Cutter>();
        for (int i = 0; i < r.frames; ++i) loop->Tick(r.dt);
        engine::Quaternion expected = engine::Math::Euler(0, 90, 0) * engine::Math::AngleAxis(r.degrees, Vector3(0, 0, 1));
        EXPECT_TRUE(engine::Math::Equal(blade.transform().rotation(), expected));
        engine::Destroy(blade);
        loop->Tick(r.dt);
    }
}

TEST_F(CutterWorld, RunnerHitEndsTheLevelAndLeavesTheCutterArmed) {
    Run(20);
    EXPECT_TRUE(LevelEndedBy(EndLevelReasonEnum::Obstacle));
    EXPECT_FALSE(cutter->alreadyCut);
    // Still armed: the contortionist swinging into it later falls.
    SwingLimb(true);
    EXPECT_TRUE(cutter->alreadyCut);
    EXPECT_TRUE(contortion->falling);
}

TEST_F(CutterWorld, TwoContortionistContactsMakeItFallOnce) {
    SwingLimb(true);
    ASSERT_TRUE(contortion->falling);
    EXPECT_TRUE(cutter->alreadyCut);
    contortion->Reset();
    SwingLimb(false);
    SwingLimb(true);
    EXPECT_FALSE(contortion->falling);
    // Disarmed for good: the runner passes unharmed too.
    Run(20);
    EXPECT_FALSE(LevelEndedBy(EndLevelReasonEnum::Obstacle));
}

TEST_F(CutterWorld, ContortionistContactWithoutContortionChangesNothing) {
    engine::SceneObject& stray = scene->CreateObject("Stray");
    stray.tag = Tags::BentPlayerTag;
    auto& strayBox = stray.AddComponent<engine::BoxCollider>();
    cutter->OnTriggerEnter(strayBox);  // no parent at all
    engine::SceneObject& holder = scene->CreateObject("Holder");
    engine::SceneObject& child = scene->CreateObject("Child", &holder);
    child.tag = Tags::BentPlayerTag;
    cutter->OnTriggerEnter(child.AddComponent<engine::BoxCollider>());  // a parent without a contortion
    EXPECT_FALSE(cutter->alreadyCut);
    // Other objects are ignored as well.
    cutter->OnTriggerEnter(scene->CreateObject("Crate").AddComponent<engine::BoxCollider>());
    EXPECT_FALSE(cutter->alreadyCut);
    EXPECT_NE(gm->stateMachine()->currentState(), gm->EndLevelState());
}

TEST_F(CutterWorld, FallReportsTheLevelLostAfterOneSecond) {
    SwingLimb(true);
    EXPECT_FALSE(LevelEndedBy(EndLevelReasonEnum::BentFalling));
    Frames(31);
    EXPECT_TRUE(LevelEndedBy(EndLevelReasonEnum::BentFalling));
}
