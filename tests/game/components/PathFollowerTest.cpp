/*
 * Drives a PathFollower frame by frame along way points and checks which child of the path is its
 * target and where it stands. Follower builds the path and links it, and the tests then step the
 * world in frames of 1/30 s, which at speed 3 are steps of 0.1 units. The link has to be set
 * before the first frame, since that is when the first target is picked.
 */
#include "game/game/GameWorld.h"

#include "components/PathFollower.h"
#include "engine/core/Transform.h"

#include <glm/geometric.hpp>

#include <vector>

using engine::Vector3;

namespace {

class PathFollowerTest : public GameWorld {
protected:
    PathFollower& Follower(const std::vector<Vector3>& wayPoints) {
        engine::SceneObject& path = scene->CreateObject("Path");
        for (std::size_t i = 0; i < wayPoints.size(); ++i)
            scene->CreateObject("P" + std::to_string(i), &path).transform().SetPosition(wayPoints[i]);
        auto& f = scene->CreateObject("Diamond").AddComponent<PathFollower>();
        f.pathParent = engine::Ref<engine::Transform>(&path.transform());
        return f;
    }
};

TEST_F(PathFollowerTest, OneWayPointIsReachedAndKept) {
    PathFollower& f = Follower({Vector3(1, 0, 0)});
    // The point is 1 unit away, about 10 steps of 0.1, so the remaining frames would show a
    // follower that overshoots or leaves its target.
    Frames(30);
    EXPECT_EQ(f.index, 0);
    EXPECT_LT(glm::distance(f.transform().position(), Vector3(1, 0, 0)), 1e-5f);
    EXPECT_EQ(f.targetPoint.get(), f.pathParent->GetChild(0));
}

TEST_F(PathFollowerTest, ThreeUnitsAtSpeedThreeTakeAboutOneSecond) {
    PathFollower& f = Follower({Vector3(0, 0, 3), Vector3(3, 0, 3), Vector3(3, 0, 0)});
    EXPECT_EQ(f.speed, 3.0f);
    Frame();  // start: the first way point becomes the target, then the first step
    EXPECT_EQ(f.index, 0);
    Frames(27);  // 28 frames of 1/30 s: 2.8 units, still short of the way point
    EXPECT_EQ(f.index, 0);
    EXPECT_NEAR(f.transform().position().z, 2.8f, 1e-4f);
    Frames(2);  // within 0.1 units about a frame before 1 s, there at 1 s
    EXPECT_EQ(f.index, 1);
    EXPECT_EQ(f.targetPoint.get(), f.pathParent->GetChild(1));
    EXPECT_GT(f.transform().position().z, 2.89f);
}

TEST_F(PathFollowerTest, LoopsBackToTheFirstWayPoint) {
    PathFollower& f = Follower({Vector3(0, 0, 0.5f), Vector3(0.5f, 0, 0.5f)});
    f.speed = 30.0f;  // a way point per frame
    Frames(4);
    // A step of 1 unit exceeds the 0.5 between the points, so index goes 1, 0, 1, 0 over the four
    // frames.
    EXPECT_EQ(f.index, 0);
    Frame();
    EXPECT_EQ(f.index, 1);
}

TEST_F(PathFollowerTest, WayPointsOnTopOfEachOtherArePassedOnePerFrame) {
    PathFollower& f = Follower({Vector3(0), Vector3(0), Vector3(0)});
    Frame();
    EXPECT_EQ(f.index, 1);
    Frame();
    EXPECT_EQ(f.index, 2);
    Frame();
    EXPECT_EQ(f.index, 0);
}

}  // namespace
