#include "../items/ItemWorld.h"

#include "game/HideNSeekPilot.h"
#include "items/SeekerSight.h"
#include "sections/GoalZone.h"

#include <glm/geometric.hpp>

using engine::Vector3;

namespace {

/// The player at the origin, a goal 6 units ahead and a seeker beyond it.
struct PilotWorld : ItemWorld {
    HideNSeekPilot pilot;

    void SetUp() override {
        ItemWorld::SetUp();
        engine::SceneObject& goal = scene->CreateObject("Goal");
        goal.transform().SetPosition(Vector3(0, 0, 6));
        goal.AddComponent<GoalZone>();
    }

    void MakeBlock(Vector3 at, Vector3 size) {
        engine::SceneObject& o = scene->CreateObject("Block");
        o.transform().SetPosition(at);
        o.AddComponent<engine::BoxCollider>().size = size;
    }
};

}  // namespace

TEST_F(PilotWorld, WalksStraightToAnUnwatchedGoal) {
    std::optional<engine::Vector2> walk = pilot.Steer();
    ASSERT_TRUE(walk);
    EXPECT_NEAR(walk->x, 0.0f, 1e-3f);
    EXPECT_NEAR(walk->y, 1.0f, 1e-3f);
}

TEST_F(PilotWorld, GoesRoundABlockInTheWay) {
    MakeBlock(Vector3(-0.5f, 0.6f, 1.5f), Vector3(3, 1.2f, 0.6f));  // reaches from x −2 to 1
    std::optional<engine::Vector2> walk = pilot.Steer();
    ASSERT_TRUE(walk);
    EXPECT_GT(walk->x, 0.2f);  // round its nearer end, on the right
}

TEST_F(PilotWorld, KeepsOutOfSightAndGoesOnWhenTheWayIsUnwatched) {
    // A seeker 3.5 units beyond the goal sees 6 units: walking the whole way is walking into its view.
    struct Row {
        const char* what;
        float heading;
        bool screen;  // a block between the seeker and the way
        bool reachesGoal;
    };
    for (Row r : {Row{"looking down the way", 180, false, false},
                  Row{"looking away", 0, false, true},
                  Row{"looking down the way, a block between", 180, true, true}}) {
        SCOPED_TRACE(r.what);
        TearDown();
        SetUp();
        engine::SceneObject& s = scene->CreateObject("Seeker");
        s.transform().SetPosition(Vector3(0, 0, 9.5f));
        s.transform().SetRotation(engine::Math::Euler(0, r.heading, 0));
        SeekerSight& seeker = s.AddComponent<SeekerSight>();
        if (r.screen) MakeBlock(Vector3(0, 1, 8.5f), Vector3(8, 2, 0.5f));
        Frame();
        bool seen = false;
        float closest = 1e9f;
        for (int frame = 0; frame < 90; ++frame) {
            std::optional<engine::Vector2> walk = pilot.Steer();
            player->Move(walk ? *walk : engine::Vector2(0.0f));
            Frame();
            Vector3 at = player->transform().position();
            seen = seen || seeker.Sees(at + player->characterController->center);
            closest = std::min(closest, glm::distance(Vector3(at.x, 0, at.z), Vector3(0, 0, 6)));
        }
        EXPECT_FALSE(seen);
        if (r.reachesGoal) EXPECT_LT(closest, 0.5f);
        else EXPECT_GT(closest, 2.0f);
    }
}
