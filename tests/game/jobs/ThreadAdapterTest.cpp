/*
 * Checks the dispatcher that hands a background job's result back to the main thread. Callbacks
 * are queued through the adapter or a copied handle, run when a scheduled poll finds them, and the
 * dispatcher object then removes itself. Tests advance game time by hand, so each poll falls in a
 * known frame.
 */
#include "jobs/ThreadAdapter.h"

#include "curves/SourceMesh.h"
#include "engine/core/Log.h"
#include "game/jobs/FrameLoop.h"
#include "game/state/EndStepState.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using ThreadAdapterTest = FrameLoopTest;

}  // namespace

TEST_F(ThreadAdapterTest, DispatcherNamesCountFromZero) {
    // The counter is static and shared by both creators, so it is reset here to be independent of
    // adapters made by earlier tests.
    ThreadAdapter::x = 0;
    ThreadAdapter& first = Game::State::EndStepState::CreateMainThreadAdapter();
    ThreadAdapter& second = SourceMesh::CreateMainThreadAdapter();
    EXPECT_EQ(first.name(), "ThreadAdapter-0");
    EXPECT_EQ(second.name(), "ThreadAdapter-1");
    EXPECT_EQ(ThreadAdapter::x, 2);
}

TEST_F(ThreadAdapterTest, AnEarlyResultWaitsForTheFirstFramesPoll) {
    ThreadAdapter& adapter = SourceMesh::CreateMainThreadAdapter();
    int runs = 0;
    adapter.ExecuteOnUi([&] { ++runs; });
    EXPECT_FALSE(adapter.waitCall());
    EXPECT_EQ(runs, 0);

    Frame();
    EXPECT_EQ(runs, 1);
    // The dispatcher is gone by the end of the frame that ran the callback, because a frame
    // finishes by applying destroys.
    EXPECT_EQ(CountObjects("ThreadAdapter-"), 0);
    Frame();
    EXPECT_EQ(runs, 1);
}

TEST_F(ThreadAdapterTest, PollsEveryFiftyMillisecondsOfGameTime) {
    ThreadAdapter& adapter = SourceMesh::CreateMainThreadAdapter();
    const ThreadAdapter::Handle handle = adapter.handle();
    int runs = 0;
    Frame(0.02f);  // t = 0.02: first poll, nothing yet; next poll due at 0.07
    handle.ExecuteOnUi([&] { ++runs; });
    Frame(0.02f);  // 0.04
    Frame(0.02f);  // 0.06
    EXPECT_EQ(runs, 0);
    Frame(0.02f);  // 0.08
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(handle.Exists());
}

// The exception must not leave the poll, and a failed callback still counts as delivered:
// otherwise the dispatcher would stay in the scene.
TEST_F(ThreadAdapterTest, AFailingHandBackIsLoggedAndTheDispatcherStillGoes) {
    engine::LogCapture capture;
    ThreadAdapter& adapter = SourceMesh::CreateMainThreadAdapter();
    const std::string name = adapter.name();
    adapter.ExecuteOnUi([] { throw std::runtime_error("callback broke"); });
    Frame();
    EXPECT_TRUE(capture.Contains(name + ": the hand-back of a background job failed: callback broke"));
    EXPECT_EQ(CountObjects("ThreadAdapter-"), 0);
}

TEST_F(ThreadAdapterTest, AHandleOutlivesItsDispatcher) {
    ThreadAdapter& adapter = SourceMesh::CreateMainThreadAdapter();
    const ThreadAdapter::Handle handle = adapter.handle();
    scene.Destroy(adapter.sceneObject());
    // Destruction is applied at the end of a frame, so the handle is checked after one.
    Frame();
    EXPECT_FALSE(handle.Exists());
    handle.ExecuteOnUi([] {});  // a late job writes into the shared channel only
}
