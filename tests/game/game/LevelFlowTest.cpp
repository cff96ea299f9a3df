// The game manager with a real player made from its template, a HUD and small levels written by
// the test: what a level start carries over, what a retry removes, and the input states that no
// level enters on its own.

#include "GameWorld.h"

#include "engine/core/Math.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/ui/Image.h"
#include "game/GameManager.h"
#include "game/Tags.h"
#include "game/state/BentState.h"
#include "game/state/EndLevelState.h"
#include "game/state/HopState.h"
#include "game/state/RunnerState.h"
#include "game/state/StateMachine.h"
#include "game/state/SwitchRunnerState.h"
#include "items/GoodItem.h"
#include "player/PlayerController.h"
#include "sections/EndLevelSection.h"
#include "sections/RunGameplay.h"
#include "ui/HUD.h"

using engine::Vector2;
using engine::Vector3;
using Game::State::EndLevelReasonEnum;

namespace {

// Starts a complete first level before each test body: templates and level files are written, the
// floor is laid, then the HUD and the manager are instantiated and one frame runs. Tests then
// switch states or levels through gm and drive the player either by hand or with Touch.
struct FlowWorld : GameWorld {
    GameManager* gm = nullptr;
    PlayerController* player = nullptr;
    engine::Image* stars = nullptr;

    void SetUp() override {
        // Has to come first, as Write needs the root folder and the objects below need the scene.
        GameWorld::SetUp();
        // The capsule is 1.8 high with its centre at 0.9, so the feet are at the object's origin
        // and a player placed at y 0 stands on the floor. HatPoint under the head is the
        // attachment point used by the worn-item test.
        Write("Templates/Player.json", R"({"name": "Player", "tag": "Player",
            "components": [{"type": "PlayerController"},
                           {"type": "CharacterController", "height": 1.8, "radius": 0.35, "center": [0, 0.9, 0]}],
            "children": [{"name": "Head", "position": [0, 1.5, 0], "children": [{"name": "HatPoint"}]},
                         {"name": "Body", "components": [{"type": "SkinnedMeshRenderer", "bones": [{"ref": "Head"}]}]}]})");
        Write("Templates/HUD.json", R"({"name": "HUD", "components": [{"type": "HUD", "stars": {"ref": "Stars"}}],
            "children": [{"name": "Stars", "components": [{"type": "Image"}]}]})");
        // Level 1 and 3 are runner levels, 2 a hide-and-seek level; each has one run section.
        for (auto [id, kind] : {std::pair{1, "Runner"}, std::pair{2, "HideNSeek"}, std::pair{3, "Runner"}}) {
            const std::string name = LevelConfig::ConfigName(id);
            Write("LevelConfig/" + name + ".json", std::string(R"({"LevelGameplay": ")") + kind + R"("})");
            Write("Levels/" + name + "/Run.json", R"({"name": "Run", "components": [{"type": "RunGameplay", "gameplayId": 0}]})");
        }
        // The list holds level ids, while the manager's level number is an index into it: 0 is
        // level 1, 1 is level 2.
        Write("Templates/GameManager.json", R"({"name": "GameManager", "components": [{"type": "GameManager",
            "levels": [1, 2, 3], "hideNSeekTemplate": "Templates/Player"}]})");

        engine::SceneObject& floor = scene->CreateObject("floor");
        floor.transform().SetPosition(Vector3(0, -0.5f, 0));
        // The box is 1 thick around y −0.5, so its top is at y 0. It reaches 20 units each way,
        // which leaves nothing underfoot at z 30, where the fall test places its own zone.
        floor.AddComponent<engine::BoxCollider>().size = Vector3(40, 1, 40);
        engine::SceneObject* hud = engine::Resources::LoadTemplate("Templates/HUD");
        // The manager is instantiated after the HUD, so the HUD is already in the scene when the
        // first level starts.
        engine::SceneObject* manager = engine::Resources::LoadTemplate("Templates/GameManager");
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use gm, player
        // and stars without null checks.
        ASSERT_TRUE(hud && manager);
        stars = scene->Instantiate(*hud).Find("Stars")->GetComponent<engine::Image>();
        gm = scene->Instantiate(*manager).GetComponent<GameManager>();
        Frame();  // start-up, then the first level starts
        player = GameManager::Player();
        ASSERT_TRUE(player);
        ASSERT_TRUE(gm->currentGameplay);
    }

    /// One frame in which the finger does `action` at `p` ("none": no new event).
    void Touch(const char* action, Vector2 p = Vector2(0)) {
        // Does the work of Frame with one event fed in between: an event counts for this tick only
        // if it arrives after BeginFrame and before EndFeed.
        engine::Input::BeginFrame();
        // As a string the action is compared by its text; comparing the char pointers would
        // compare addresses.
        const std::string a = action;
        if (a == "down") engine::Input::PointerDown(p);
        if (a == "move") engine::Input::PointerMove(p);
        if (a == "up") engine::Input::PointerUp(p);
        engine::Input::EndFeed();
        loop->Tick(1.0f / 30.0f);
    }
};

}  // namespace

// Walks through the level list in order. Entering level 2 leaves 1 life and 4 pole parts as they
// are; entering level 3 sets them back to 3 and 1, the same values the first runner level shows at
// the start.
TEST_F(FlowWorld, AHideAndSeekLevelKeepsLivesAndPolePartsARunnerLevelResetsThem) {
    ASSERT_EQ(gm->CurrentLevel()->LevelGameplay, Game::Config::LevelGameplayEnum::Runner);
    EXPECT_EQ(player->numOfLives, 3);
    EXPECT_FLOAT_EQ(player->numOfPoleCollected, 1.0f);
    struct Step {
        Game::Config::LevelGameplayEnum kind;
        int lives;
        float poleParts;
    };
    // Each level is entered with 1 life and 4 pole parts left over from the one before.
    for (Step s : {Step{Game::Config::LevelGameplayEnum::HideNSeek, 1, 4.0f}, Step{Game::Config::LevelGameplayEnum::Runner, 3, 1.0f}}) {
        // Written again before each step, since the runner level has to be seen overwriting values
        // that differ from its own.
        player->numOfLives = 1;
        player->numOfPoleCollected = 4.0f;
        gm->OnMoveToNextLevel();
        Frame();
        ASSERT_EQ(gm->CurrentLevel()->LevelGameplay, s.kind);
        EXPECT_EQ(player->numOfLives, s.lives) << engine::EnumName(s.kind);
        EXPECT_FLOAT_EQ(player->numOfPoleCollected, s.poleParts) << engine::EnumName(s.kind);
    }
}

TEST_F(FlowWorld, ARetryRemovesTheItemsThePlayerWears) {
    // A Ref turns false once its object is destroyed, which is how the checks below detect the
    // removal. The hat is made directly in the scene and not loaded with the level, so it stands
    // for an item that only wearing ties to the player.
    engine::Ref<engine::SceneObject> hat(scene->CreateObject("Hat"));
    hat->AddComponent<GoodItem>();
    player->AttachItem(*hat->GetComponent<GoodItem>(), "HatPoint", Vector3(0), Vector3(0));
    ASSERT_EQ(player->attachedItems.size(), 1u);
    // Taken before the reset, because afterwards currentGameplay refers to the section of the new
    // attempt.
    engine::Ref<engine::SceneObject> run(gm->currentGameplay->sceneObject());
    gm->ResetLevel();
    Frame();
    EXPECT_FALSE(hat) << "a worn item must not follow the player into the next attempt";
    EXPECT_TRUE(player->attachedItems.empty());
    EXPECT_FALSE(run) << "the level's own objects go too";
    EXPECT_TRUE(GameManager::Player()) << "the player is not the level's";
}

TEST_F(FlowWorld, LeavingTheEndOfALevelDisablesTheStars) {
    gm->OnEndLevelPlayerHit(EndLevelReasonEnum::Obstacle);
    ASSERT_EQ(gm->stateMachine()->currentState(), gm->EndLevelState());
    // Switched on by hand, so the test does not depend on what would normally show the stars. The
    // two frames that follow separate staying in the end state from leaving it.
    stars->SetEnabled(true);
    Frames(2);
    EXPECT_TRUE(stars->enabled()) << "the end state itself leaves them alone";
    gm->ResetLevel();
    // Checked without a frame in between: the reset leaves the end state, and so disables the
    // stars, before it returns.
    EXPECT_FALSE(stars->enabled());
    EXPECT_NE(gm->stateMachine()->currentState(), gm->EndLevelState());
}

TEST_F(FlowWorld, OnlyAnObjectNamedSectionSomethingWithAnEndZoneWinsTheFall) {
    struct Row {
        const char* name;
        bool endZone;
        bool wins;
    };
    // The rule is a case-sensitive prefix: "Section" alone is enough, "EndSection3" has the word
    // in the wrong place and "section3" fails on its first letter. The last row has a fitting name
    // but no end zone, so both conditions are needed.
    for (Row r : {Row{"Section3", true, true}, Row{"Section", true, true}, Row{"EndSection3", true, false},
                  Row{"section3", true, false}, Row{"Section3", false, false}}) {
        SCOPED_TRACE(std::string(r.name) + (r.endZone ? " with an end zone" : " without one"));
        gm->ResetLevel();
        Frame();
        engine::SceneObject& zone = scene->CreateObject(r.name);
        // The zone is 1 thick around y −3.5, so its top is at −3 and the player, released at −1.5,
        // drops 1.5 units onto it.
        zone.transform().SetPosition(Vector3(0, -3.5f, 30));
        zone.AddComponent<engine::BoxCollider>().size = Vector3(4, 1, 4);
        if (r.endZone) zone.AddComponent<EndLevelSection>();
        player->FadeIn(Vector3(0, -1.5f, 30), PlayerStateEnum::FallingToWin);
        // Stops as soon as the state changes; a row that does not win may use all 30 frames, one
        // second of game time.
        for (int i = 0; i < 30 && player->playerState == PlayerStateEnum::FallingToWin; ++i) {
            // Zero input still has to be passed each frame, since the fall is carried out by the
            // player's own move step.
            player->Move(Vector2(0));
            Frame();
        }
        // Guards the losing rows: without a landing, "did not win" would hold for the wrong
        // reason.
        EXPECT_TRUE(player->characterController->isGrounded()) << "the fall reached the zone";
        EXPECT_EQ(player->playerState == PlayerStateEnum::Dancing, r.wins);
        const bool ended = gm->stateMachine()->currentState() == gm->EndLevelState();
        EXPECT_EQ(ended, r.wins);
        if (ended) {
            EXPECT_EQ(gm->EndLevelState()->endLevelReason, EndLevelReasonEnum::Success);
        }
        // Otherwise the next row's player could land on this zone instead of its own.
        engine::Destroy(zone);
    }
}

TEST_F(FlowWorld, AWallEndsTheLevelOnlyWhileTheRunnerRuns) {
    struct Row {
        PlayerStateEnum state;
        bool active;
        bool ends;
    };
    // Only a running and visible player ends the level. The last row repeats the first with the
    // player hidden, so the state alone is not enough.
    for (Row r : {Row{PlayerStateEnum::Running, true, true}, Row{PlayerStateEnum::Idle, true, false},
                  Row{PlayerStateEnum::FallingToWin, true, false}, Row{PlayerStateEnum::FallingBack, true, false},
                  Row{PlayerStateEnum::Dancing, true, false}, Row{PlayerStateEnum::Running, false, false}}) {
        SCOPED_TRACE(std::string(engine::EnumName(r.state)) + (r.active ? "" : ", hidden"));
        // A row may have ended the level, so each starts from a fresh attempt; the assertion below
        // makes sure the end state seen later belongs to this row.
        gm->ResetLevel();
        Frame();
        ASSERT_NE(gm->stateMachine()->currentState(), gm->EndLevelState());
        engine::SceneObject& wall = scene->CreateObject("Wall");
        wall.tag = Tags::WallObstacleTag;
        // The wall is 0.2 thick around z 1.5, so its near face is at 1.4. With a radius of 0.35
        // the player's centre should stop near 1.05, which is why the position check uses 1.4 as
        // its limit.
        wall.transform().SetPosition(Vector3(0, 1, 1.5f));
        wall.AddComponent<engine::BoxCollider>().size = Vector3(4, 3, 0.2f);
        player->FadeIn(Vector3(0, 0.05f, 0), r.state);
        // Set after FadeIn, so that nothing done in showing the player can replace the row's
        // value.
        player->characterIsActive = r.active;
        // The hop step moves the body whatever its state (no gravity, no state test), straight at the wall.
        bool ended = false;
        for (int i = 0; i < 30 && !ended; ++i) {
            player->MoveHop(Vector2(0, 1));
            Frame();
            ended = gm->stateMachine()->currentState() == gm->EndLevelState();
        }
        EXPECT_LT(player->transform().position().z, 1.4f) << "the body reached the wall";
        EXPECT_EQ(ended, r.ends);
        if (ended) {
            EXPECT_EQ(gm->EndLevelState()->endLevelReason, EndLevelReasonEnum::Obstacle);
        }
        engine::Destroy(wall);
        // Lets the wall disappear before the next row puts the player back at the start.
        Frame();
    }
}

TEST_F(FlowWorld, ARunSectionStartedAfterABentOneRunsOnlyWhenItSaysSo) {
    // Level 3 gets a second run section, the kind that follows a bent section and is started by it.
    Write("Levels/" + LevelConfig::ConfigName(3) + "/Run2.json",
          R"({"name": "Run2", "components": [{"type": "RunGameplay", "gameplayId": 1, "runnerStartArrow": {"ref": "Start"}}],
              "children": [{"name": "Start", "position": [0, 0.05, 5]}]})");
    // Two moves lead from level 1 over 2 to 3. The extra file is read because it was written
    // before level 3 is loaded.
    gm->OnMoveToNextLevel();
    Frame();
    gm->OnMoveToNextLevel();
    Frame();
    ASSERT_EQ(gm->CurrentLevel()->LevelGameplay, Game::Config::LevelGameplayEnum::Runner);
    for (bool startRunning : {false, true}) {
        SCOPED_TRACE(startRunning ? "startRunning" : "standing");
        // Loads the level again for each round, so the section flag and the player's place do not
        // carry over from the round before.
        gm->ResetLevel();
        Frame();
        // With the player already running, an Idle below can only have been set by the section's
        // start.
        player->SetAnimation(PlayerStateEnum::Running);  // running on in the section before
        gm->NextGameplay();
        auto* run = dynamic_cast<RunGameplay*>(gm->currentGameplay.get());
        ASSERT_TRUE(run);
        ASSERT_EQ(run->gameplayId, 1);
        // The flag has to be set between NextGameplay, which makes this section current, and
        // StartGameplay, which acts on it.
        run->startRunning = startRunning;
        run->StartGameplay();
        EXPECT_EQ(player->playerState, startRunning ? PlayerStateEnum::Running : PlayerStateEnum::Idle);
        EXPECT_TRUE(engine::Math::Equal(player->transform().position(), Vector3(0, 0.05f, 5))) << "shown at its arrow";
        // One second without a touch: long enough for a run to show, and for a standing player to
        // prove that it stays.
        Frames(30);
        EXPECT_EQ(gm->stateMachine()->currentState(), gm->runnerState());
        EXPECT_EQ(player->playerState, startRunning ? PlayerStateEnum::Running : PlayerStateEnum::Idle);
        // The arrow stands at z 5, so this is the distance covered since the section started.
        const float walked = player->transform().position().z - 5.0f;
        if (startRunning) {
            EXPECT_GT(walked, 0.5f) << "runs on at once";
        } else {
            EXPECT_NEAR(walked, 0.0f, 0.01f) << "waits for a touch";
        }
    }
}

TEST_F(FlowWorld, LiftingTheFingerEndsTheBentDrag) {
    Game::State::BentState& bent = *gm->bentState();
    gm->stateMachine()->ChangeState(bent);
    Touch("down", Vector2(100, 100));
    Touch("move", Vector2(150, 100));
    // The drag of 50 pixels to the right comes out as a direction of length 1, not as a distance.
    EXPECT_EQ(bent.InputController(), Vector2(1, 0));
    Touch("up", Vector2(150, 100));
    EXPECT_EQ(bent.InputController(), Vector2(0)) << "no bend is driven once the finger is up";
    // Releasing ends the drag but does not forget that the player has touched the screen once.
    EXPECT_TRUE(bent.firstTouch);
    // The next press is measured from where it goes down, not from the last one.
    Touch("down", Vector2(300, 100));
    EXPECT_EQ(bent.InputController(), Vector2(0));
    Touch("move", Vector2(290, 100));
    // From the new press at 300 the finger moved 10 to the left, giving −1. Measured from the
    // first press at 100 it would be 190 to the right and give +1, so the row tells the two
    // origins apart.
    EXPECT_EQ(bent.InputController(), Vector2(-1, 0));
}

TEST_F(FlowWorld, HopPlayAdvancesAlwaysAndSidestepsByTheDragsDirection) {
    player->FadeIn(Vector3(0, 0.05f, 0), PlayerStateEnum::Idle);
    // The player is placed 0.05 above the floor; a few frames let it settle before any movement is
    // measured.
    Frames(3);
    gm->stateMachine()->ChangeState(*gm->hopState());
    // This is 0.09 units a frame, so the forward advance of two steps is 0.18.
    const float step = 2.7f / 30.0f;  // hop speed × frame time
    struct Row {
        const char* what;
        const char* action;
        Vector2 at;
        float dx, dz;
    };
    // The rows form one gesture and depend on their order: each move is measured from the press at
    // (300, 300). The drag to (400, 400) is 100 each way, so its sideways share is 0.7071 and the
    // player moves about 0.064 in x, while the forward advance stays the same.
    const Row rows[] = {
        {"no press", "none", {}, 0.0f, 2 * step},
        {"press", "down", {300, 300}, 0.0f, 2 * step},
        {"drag right", "move", {340, 300}, step, 2 * step},
        {"a small drag counts in full", "move", {302, 300}, step, 2 * step},
        {"drag up and right", "move", {400, 400}, 0.70710677f * step, 2 * step},
        {"release", "up", {400, 400}, 0.0f, 2 * step},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Read anew for each row, so what is compared is the motion of a single frame.
        const Vector3 before = player->transform().position();
        Touch(r.action, r.at);
        const Vector3 moved = player->transform().position() - before;
        EXPECT_NEAR(moved.x, r.dx, 1e-3f);
        EXPECT_NEAR(moved.z, r.dz, 1e-3f);
    }
}

TEST_F(FlowWorld, SwitchRunnerStartsTheRunOncePerPressAndOnEntryWhenTheSectionRuns) {
    auto* run = dynamic_cast<RunGameplay*>(gm->currentGameplay.get());
    ASSERT_TRUE(run);
    Game::State::SwitchRunnerState& sw = *gm->switchRunnerState();
    // Puts the animation back by hand, so a Running seen afterwards must have been set again by
    // the state.
    auto idle = [&] { player->SetAnimation(PlayerStateEnum::Idle); };

    run->startRunning = false;
    idle();
    gm->stateMachine()->ChangeState(sw);
    Touch("none");
    EXPECT_EQ(player->playerState, PlayerStateEnum::Idle) << "nothing runs before a press";
    Touch("down", Vector2(200, 200));
    EXPECT_EQ(player->playerState, PlayerStateEnum::Running);
    // The finger is still down here; the move that follows must not start the run a second time.
    idle();
    Touch("move", Vector2(220, 200));
    EXPECT_EQ(player->playerState, PlayerStateEnum::Idle) << "once per press, not every held frame";
    // The release arms the next press.
    Touch("up", Vector2(220, 200));
    Touch("down", Vector2(200, 200));
    EXPECT_EQ(player->playerState, PlayerStateEnum::Running) << "the next press starts it again";

    // A section that runs by itself starts the run on entry; a press held from then on does not
    // set it again, a frame without the finger re-arms it.
    Touch("up", Vector2(200, 200));
    // Set before the state is entered, since entry is where it takes effect.
    run->startRunning = true;
    idle();
    // Goes through another state first, so that the change back to sw is a real entry. The finger
    // goes down while the bent state is current and is therefore already held on that entry.
    gm->stateMachine()->ChangeState(*gm->bentState());
    Touch("down", Vector2(200, 200));
    gm->stateMachine()->ChangeState(sw);
    // No frame has run since the change of state, so it is the entry itself that started the run.
    EXPECT_EQ(player->playerState, PlayerStateEnum::Running);
    idle();
    // No new event means the finger stays down, and a held press must leave the player idle.
    Touch("none");
    EXPECT_EQ(player->playerState, PlayerStateEnum::Idle);
    Touch("up", Vector2(200, 200));
    Touch("down", Vector2(200, 200));
    EXPECT_EQ(player->playerState, PlayerStateEnum::Running);
}
