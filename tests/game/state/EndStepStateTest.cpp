/*
 * Checks the pixel comparison of the end step state, first called directly and then run as a
 * background job. The direct tests fix the pair it returns, a share of equal pixels and a result
 * flag. The job tests pass shared images to DoJobAsync and pump frames until the fixture's handler
 * has stored what came back. They also count the "ThreadAdapter-" objects in the scene, since the
 * hand-back goes through one that has to be gone afterwards.
 */
#include "game/state/EndStepState.h"

#include "engine/async/ThreadPool.h"
#include "engine/core/Log.h"
#include "game/jobs/FrameLoop.h"
#include "game/state/StateMachine.h"
#include "jobs/ThreadAdapter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using engine::Color;
using Game::State::EndStepState;

namespace {

std::vector<Color> Pixels(int count, Color color = Color(0.2f, 0.4f, 0.6f, 1.0f)) {
    return std::vector<Color>(static_cast<std::size_t>(count), color);
}

// Moves the pixels into a shared, read-only array, the form in which the job takes its images.
EndStepState::ColorArray Shared(std::vector<Color> pixels) {
    return std::make_shared<const std::vector<Color>>(std::move(pixels));
}

struct Comparison {
    const char* what;
    std::vector<Color> actual;
    std::vector<Color> compare;
    float progress;
    bool result;
};

class EndStepJobTest : public FrameLoopTest {
protected:
    // Keeps the thread id with the values, so a test can tell where the callback ran as well as
    // what it was given.
    struct Received {
        float progress;
        bool result;
        std::thread::id thread;
    };
    std::optional<Received> received;
    // The handler captures the fixture, so the job has to hand back before the test ends. The
    // optional stays empty until then, which is how the tests tell "not yet" from a result of 0
    // and false.
    JobResultHandler Handler() {
        return [this](float progress, bool result) { received = Received{progress, result, std::this_thread::get_id()}; };
    }
};

}  // namespace

TEST(EndStepStateTest, CheckIfDoneCountsEqualPixels) {
    std::vector<Color> oneRedOff = Pixels(4);
    oneRedOff[2].r += 0.01f;
    std::vector<Color> allSlightlyOff = Pixels(4);
    // An offset of 0.000001 is enough to make the floats differ, so this image only counts as
    // equal if colours are compared with a tolerance.
    for (Color& c : allSlightlyOff) c += Color(0.000001f);

    // The flag does not mean "all equal": one wrong pixel of four gives 3 / 4 = 0.75 and still
    // true. Among these rows only the differing lengths give false, with a progress of 0.
    const std::vector<Comparison> cases{
        {"identical", Pixels(4), Pixels(4), 1.0f, true},
        {"one pixel of four off by 0.01 in red", Pixels(4), oneRedOff, 0.75f, true},
        {"every channel off by 0.000001 still equal", Pixels(4), allSlightlyOff, 1.0f, true},
        {"lengths 5 and 3", Pixels(5), Pixels(3), 0.0f, false},
    };
    for (const Comparison& c : cases) {
        const auto [progress, result] = EndStepState::CheckIfDone(c.actual, c.compare);
        EXPECT_EQ(progress, c.progress) << c.what;
        EXPECT_EQ(result, c.result) << c.what;
    }
}

// With no pixels there is no share to give, and the progress is NaN. NaN is unequal even to
// itself, so it has to be tested with isnan rather than EXPECT_EQ.
TEST(EndStepStateTest, TwoEmptyImagesGiveNotANumberAndTrue) {
    const auto [progress, result] = EndStepState::CheckIfDone({}, {});
    EXPECT_TRUE(std::isnan(progress));
    EXPECT_TRUE(result);
}

TEST(EndStepStateTest, DifferentLengthsLogTheDifference) {
    engine::LogCapture capture;
    EndStepState::CheckIfDone(Pixels(5), Pixels(3));
    // The logged difference is signed: 3 - 5 has to read -2, which an unsigned subtraction of the
    // sizes would turn into a huge number.
    EndStepState::CheckIfDone(Pixels(3), Pixels(5));
    EXPECT_TRUE(capture.Contains("actualTex.Length != compareTex.Length-->2"));
    EXPECT_TRUE(capture.Contains("actualTex.Length != compareTex.Length-->-2"));
}

TEST(EndStepStateTest, TheStateDoesNothingVisible) {
    Game::State::StateMachine machine;
    EndStepState state(machine);
    machine.Initialize(state);
    state.HandleInput();
    state.LogicUpdate();
    state.OnSetupCompareTextureDone(0.5f, true);
    EXPECT_TRUE(state.GetCameraView().done());
    EXPECT_EQ(machine.currentState(), &state);
}

TEST_F(EndStepJobTest, TheResultComesBackOnTheMainThreadThroughOneDispatcher) {
    std::vector<Color> compare = Pixels(4);
    compare[0].g = 0.0f;
    EndStepState::DoJobAsync(Shared(Pixels(4)), Shared(compare), Handler());
    // The dispatcher object exists as soon as the call returns, before a frame has run, while the
    // result is still outstanding.
    EXPECT_EQ(CountObjects("ThreadAdapter-"), 1);
    EXPECT_FALSE(received);

    FramesUntil([&] { return received.has_value(); });
    ASSERT_TRUE(received);
    EXPECT_EQ(received->progress, 0.75f);
    EXPECT_TRUE(received->result);
    EXPECT_EQ(received->thread, std::this_thread::get_id());
    EXPECT_EQ(CountObjects("ThreadAdapter-"), 0);  // gone at the end of the hand-back's frame
}

TEST_F(EndStepJobTest, WithoutACallbackNoObjectIsCreatedAndTheJobStillRuns) {
    engine::LogCapture capture;
    // Lengths 5 and 3 make the comparison log a difference of 2, the only sign that the job ran
    // when there is no callback to report it.
    EndStepState::DoJobAsync(Shared(Pixels(5)), Shared(Pixels(3)), nullptr);
    EXPECT_TRUE(scene.roots().empty());
    Frame();
    EXPECT_TRUE(capture.Contains("actualTex.Length != compareTex.Length-->2"));
    EXPECT_TRUE(scene.roots().empty());
}

TEST_F(EndStepJobTest, AFailedJobStillHandsBackAndItsDispatcherGoes) {
    engine::LogCapture capture;
    // The missing second image makes the job fail. The callback must still come, with 0 and false,
    // or the caller would wait for good and the dispatcher would stay in the scene.
    EndStepState::DoJobAsync(Shared(Pixels(2)), nullptr, Handler());
    FramesUntil([&] { return received.has_value(); });
    ASSERT_TRUE(received);
    EXPECT_EQ(received->progress, 0.0f);
    EXPECT_FALSE(received->result);
    EXPECT_TRUE(capture.ContainsFragment("Comparing textures failed: an image to compare is missing"));
    EXPECT_EQ(CountObjects("ThreadAdapter-"), 0);
}

TEST_F(EndStepJobTest, OnRealWorkerThreadsTheHandBackStillRunsOnTheMainThread) {
    engine::ThreadPool::SetThreadless(false);
    EndStepState::DoJobAsync(Shared(Pixels(64)), Shared(Pixels(64)), Handler());
    // Waiting for the workers gives the next check its meaning: without it, an empty result could
    // just mean that the comparison had not finished.
    engine::ThreadPool::WaitIdle();
    EXPECT_FALSE(received);  // computed, but only a poll on the main thread hands it back
    Frame();
    ASSERT_TRUE(received);
    EXPECT_EQ(received->progress, 1.0f);
    EXPECT_EQ(received->thread, std::this_thread::get_id());
}
