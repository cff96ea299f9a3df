/*
 * Places seekers around a standing player and checks when they end a hide-and-seek level, how they
 * turn while walking and how far their drawn view reaches. The fixture builds on the item scene,
 * switches the game manager to the hide-and-seek state and reads the outcome back from the state
 * machine. Seekers that test turning or drawing stand well beyond the 6 unit range of the player,
 * so a capture does not interfere.
 */
#include "ItemWorld.h"

#include "engine/physics/SphereCollider.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "game/state/EndLevelState.h"
#include "game/state/HideNSeekState.h"
#include "game/state/StateMachine.h"
#include "items/SeekerSight.h"

#include <glm/geometric.hpp>

#include <optional>

using engine::Vector3;
using Game::State::EndLevelReasonEnum;

namespace {

/// A hide-and-seek level in play, its player standing at the origin, and seekers placed in code.
struct SeekerWorld : ItemWorld {
    void SetUp() override {
        ItemWorld::SetUp();
        gm->stateMachine()->ChangeState(*gm->hideNSeekState());
        Frame();
    }

    // The heading is in degrees about y; 0 looks along +z and 90 along +x.
    SeekerSight& MakeSeeker(Vector3 at, float heading) {
        engine::SceneObject& o = scene->CreateObject("Seeker");
        o.transform().SetPosition(at);
        o.transform().SetRotation(engine::Math::Euler(0, heading, 0));
        return o.AddComponent<SeekerSight>();
    }

    void MakeBlock(Vector3 at, Vector3 size) {
        engine::SceneObject& o = scene->CreateObject("Block");
        o.transform().SetPosition(at);
        o.AddComponent<engine::BoxCollider>().size = size;
    }

    // The reason is read only while the end state is current, so a level still in play gives an
    // empty result instead of whatever the field holds.
    std::optional<EndLevelReasonEnum> Ended() const {
        if (gm->stateMachine()->currentState() != gm->EndLevelState()) return std::nullopt;
        return gm->EndLevelState()->endLevelReason;
    }
};

}  // namespace

TEST_F(SeekerWorld, SeesThePlayerOnlyInTheOpenWithinItsViewOrTouchingIt) {
    // The player's body is at (0, 0.9, 0); a seeker sees 6 units, 35 degrees either side.
    struct Row {
        const char* what;
        Vector3 seeker;
        float heading;
        bool block, diamond;
        bool caught;
    };
    // The off-gaze rows stay in range so that the angle alone decides: (-3, -3) is 4.24 units away
    // at 45 degrees, and (-2, -3.46) is 4 units away at 30 degrees. In the last row the seeker
    // faces away from a player 0.6 units behind it, so touch must do the catching.
    for (Row r : {Row{"4 units ahead, looking at it", Vector3(0, 0, -4), 0, false, false, true},
                  Row{"a block between", Vector3(0, 0, -4), 0, true, false, false},
                  Row{"a diamond between does not hide", Vector3(0, 0, -4), 0, false, true, true},
                  Row{"looking away", Vector3(0, 0, -4), 180, false, false, false},
                  Row{"out of range", Vector3(0, 0, -6.5f), 0, false, false, false},
                  Row{"45 degrees off its gaze", Vector3(-3, 0, -3), 0, false, false, false},
                  Row{"30 degrees off its gaze", Vector3(-2, 0, -3.46f), 0, false, false, true},
                  Row{"backing into it", Vector3(0, 0, 0.6f), 0, false, false, true}}) {
        SCOPED_TRACE(r.what);
        // A capture ends the level for good, so each row needs a fresh world. Tearing down first
        // keeps the calls paired with the ones the test framework makes around the whole test.
        TearDown();
        SetUp();
        if (r.block) MakeBlock(Vector3(0, 1, -2), Vector3(2, 2, 0.5f));
        if (r.diamond) {
            engine::SceneObject& d = scene->CreateObject("Diamond");
            d.tag = Tags::DiamondTag;
            d.transform().SetPosition(Vector3(0, 1.2f, -2));
            d.AddComponent<engine::SphereCollider>().radius = 0.45f;
        }
        MakeSeeker(r.seeker, r.heading);
        Frames(2);
        EXPECT_EQ(Ended(), r.caught ? std::optional(EndLevelReasonEnum::Obstacle) : std::nullopt);
    }
}

// This seeker looks straight at the player from 3 units, which would end a running level with
// Obstacle. The reason must stay the one set first.
TEST_F(SeekerWorld, AfterTheLevelHasEndedItOnlyLooks) {
    gm->OnEndLevelPlayerHit(EndLevelReasonEnum::Success);
    MakeSeeker(Vector3(0, 0, -3), 0);
    Frames(3);
    EXPECT_EQ(Ended(), EndLevelReasonEnum::Success);
}

TEST_F(SeekerWorld, TurnsTowardsTheWayItWalksAtItsTurnSpeed) {
    SeekerSight& s = MakeSeeker(Vector3(10, 0, 10), 0);
    Frame();
    auto heading = [&] {
        Vector3 f = s.transform().forward();
        return std::atan2(f.x, f.z) * 57.29578f;
    };
    for (int frame = 1; frame <= 15; ++frame) {
        s.transform().SetPosition(s.transform().position() + Vector3(0.1f, 0, 0));  // walking along +x
        Frame();
        // At 30 frames a second, 240 degrees per second is 8 degrees a frame: 88 after frame 11,
        // then held at 90 from frame 12. The remaining frames show that it does not swing past.
        EXPECT_NEAR(heading(), std::min(90.0f, 8.0f * frame), 1e-3f) << "frame " << frame;  // 240 degrees/s
    }
}

TEST_F(SeekerWorld, ItsDrawnViewStopsAtWhatHides) {
    MakeBlock(Vector3(0, 1, 23), Vector3(1, 2, 1));  // front face 2.5 units ahead of the seeker
    SeekerSight& s = MakeSeeker(Vector3(0, 0, 20), 0);
    engine::SceneObject& view = scene->CreateObject("View", &s.sceneObject());
    s.view = engine::Ref<engine::MeshFilter>(&view.AddComponent<engine::MeshFilter>());
    Frame();
    EXPECT_NEAR(s.ViewDistance(0), 2.5f, 1e-3f);
    // At 34 degrees the ray is already about 1.7 units to the side when it reaches the front face,
    // and the block is only 0.5 wide on each side.
    EXPECT_FLOAT_EQ(s.ViewDistance(-34), s.range);  // past the block's corner
    const auto& v = s.view->mesh()->vertices();
    // The fan has one tip vertex plus a rim point at each end of every segment, hence segments + 2
    // vertices and three indices per segment. Index 1 is the first edge ray, and 1 + half the
    // segments is the ray straight ahead.
    ASSERT_EQ(v.size(), static_cast<std::size_t>(SeekerSight::kViewSegments + 2));
    EXPECT_EQ(s.view->mesh()->triangles().size(), static_cast<std::size_t>(SeekerSight::kViewSegments * 3));
    const Vector3 middle = v[1 + SeekerSight::kViewSegments / 2];
    EXPECT_NEAR(glm::length(Vector3(middle.x, 0, middle.z)), 2.5f, 1e-3f);
    EXPECT_NEAR(glm::length(Vector3(v[1].x, 0, v[1].z)), s.range, 1e-3f);
}
