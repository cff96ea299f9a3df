/*
 * Checks that a level is won by the player touching the goal's trigger box, and by nothing else.
 * The fixture puts the game into its hide-and-seek state and builds the goal. One test walks the
 * player in through real frames, while the other calls the trigger handler directly with chosen
 * colliders. Both read the outcome from the end-level state's reason and from the player's own
 * state.
 */
#include "../items/ItemWorld.h"

#include "engine/physics/Rigidbody.h"
#include "game/state/EndLevelState.h"
#include "game/state/HideNSeekState.h"
#include "game/state/StateMachine.h"
#include "sections/GoalZone.h"

using engine::Vector3;
using Game::State::EndLevelReasonEnum;

namespace {

/// A hide-and-seek level in play with a goal zone 3 units ahead of the player.
struct GoalWorld : ItemWorld {
    GoalZone* goal = nullptr;

    // The base set-up has to run first, because the state change uses the game manager it
    // provides. The trigger box is 2 deep around z = 3, so its near face stands at z = 2.
    void SetUp() override {
        ItemWorld::SetUp();
        gm->stateMachine()->ChangeState(*gm->hideNSeekState());
        engine::SceneObject& o = scene->CreateObject("Goal");
        o.transform().SetPosition(Vector3(0, 0, 3));
        auto& box = o.AddComponent<engine::BoxCollider>();
        box.isTrigger = true;
        box.center = Vector3(0, 1, 0);
        box.size = Vector3(2, 2, 2);
        goal = &o.AddComponent<GoalZone>();
        Frame();
    }

    void Walk(int frames) {
        for (int i = 0; i < frames; ++i) {
            player->Move(engine::Vector2(0, 1));
            Frame();
        }
    }
};

}  // namespace

TEST_F(GoalWorld, WalkingInWinsAndTheWinnerDances) {
    // Eight frames of 1/30 s at 4 units/s cover about 1.07 units; the ten after them bring the
    // total to 2.4, past the near face at 2.
    Walk(8);  // 1 unit at 4 units/s: short of it
    EXPECT_EQ(gm->stateMachine()->currentState(), gm->hideNSeekState());
    Walk(10);
    EXPECT_EQ(gm->stateMachine()->currentState(), gm->EndLevelState());
    EXPECT_EQ(gm->EndLevelState()->endLevelReason, EndLevelReasonEnum::Success);
    EXPECT_EQ(player->playerState, PlayerStateEnum::Dancing);
}

TEST_F(GoalWorld, OnlyThePlayerInPlayWins) {
    struct Row {
        const char* what;
        bool endedBefore;  // caught just before
        bool byPlayer;
    };
    for (Row r : {Row{"something else", false, false}, Row{"after the level was lost", true, true}}) {
        SCOPED_TRACE(r.what);
        // Rebuilds the world by hand so that a lost level from one row cannot leak into the next.
        // The calls still pair up with the framework's own SetUp before the body and TearDown
        // after it.
        TearDown();
        SetUp();
        if (r.endedBefore) gm->OnEndLevelPlayerHit(EndLevelReasonEnum::Obstacle);
        engine::SceneObject& crate = scene->CreateObject("Crate");
        crate.AddComponent<engine::Rigidbody>().isKinematic = true;
        engine::Collider& other = r.byPlayer ? PlayerCollider() : crate.AddComponent<engine::BoxCollider>();
        goal->OnTriggerEnter(other);
        EXPECT_NE(gm->EndLevelState()->endLevelReason, EndLevelReasonEnum::Success);
        EXPECT_NE(player->playerState, PlayerStateEnum::Dancing);
    }
}
