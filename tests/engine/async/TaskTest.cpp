/*
 * Starts tasks by calling coroutines and checks when Delay and awaiting another task resume them,
 * in what order, and what a failure or the end of the scheduler does to them. A task runs at the
 * call up to its first wait; after that the frame loop's routine step resumes it. The results go
 * to records, logs and flags through raw pointers, so these must outlive the last resume of each
 * task. Expected frame numbers rest on the fixture's clock, which starts at 0 and moves 1/30 s a
 * frame.
 */
#include "engine/async/Task.h"

#include "FrameLoop.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace engine;
using asynctest::FrameLoopTest;
using asynctest::FrameSentinel;

namespace {

// A frame of -1 means not resumed yet, since real frames count from 0.
struct Resumed {
    int frame = -1;
    float time = -1.0f;
    bool inRoutineStep = false;
    bool onMainThread = false;
};

Task WaitAndRecord(float seconds, Resumed* out, const FrameLoopTest* loop) {
    co_await Delay(seconds);
    out->frame = Time::frameCount;
    out->time = Time::time;
    out->inRoutineStep = loop->inRoutineStep;
    out->onMainThread = std::this_thread::get_id() == loop->mainThread;
}

// The name is taken by value because the coroutine uses it after the wait, when a caller's
// temporary string would be gone.
Task Append(float seconds, std::vector<std::string>* log, std::string name) {
    log->push_back(name + " begins");
    co_await Delay(seconds);
    log->push_back(name + " ends");
}

// Awaiting a task that failed does not rethrow here, so the note is written in either case.
Task AwaitThen(Task task, std::vector<std::string>* log, std::string name) {
    co_await task;
    log->push_back(name + " at " + std::to_string(Time::frameCount));
}

Task ThrowAfter(float seconds, std::vector<std::string>* log) {
    co_await Delay(seconds);
    log->push_back("thrower wakes");
    throw std::runtime_error("boom");
}

// Counts resumes: were a zero delay to go on at once, the count would reach the limit within one
// routine step.
Task CountRoutineSteps(int* count, int limit) {
    for (int i = 0; i < limit; ++i) {
        co_await Delay(0.0f);
        ++*count;
    }
}

Task SpawnWithZeroDelay(std::vector<int>* frames) {
    co_await Delay(0.0f);
    frames->push_back(Time::frameCount);
    // Started inside the routine step: its zero delay is for the next routine step.
    [](std::vector<int>* f) -> Task {
        // The outer task resumes in frame 0's routine step, so this delay ends in frame 1.
        co_await Delay(0.0f);
        f->push_back(Time::frameCount);
    }(frames);
}

Task HoldSentinel(bool* destroyed, bool* resumed, float seconds) {
    FrameSentinel sentinel(destroyed);
    co_await Delay(seconds);
    *resumed = true;
}

Task AwaitWithSentinel(Task task, bool* destroyed, bool* resumed) {
    FrameSentinel sentinel(destroyed);
    co_await task;
    *resumed = true;
}

using TaskTest = FrameLoopTest;

}  // namespace

TEST_F(TaskTest, DelayResumesInTheFirstFrameAtOrAfterItsDueTime) {
    // dt is 1/30 s and the clock is an accumulated float, so frame 30 shows 1.00000036 s and
    // frame 60 shows 1.9999994 s: a one-second delay from frame 30 is due in frame 60 anyway.
    struct Case {
        int startFrame;
        float seconds;
        int expectedFrame;
    };
    // 0.05 s is one and a half frames, so it ends in frame 2. A delay of zero or less ends in the
    // routine step of the starting frame, which is still ahead when the task is called.
    const Case cases[] = {
        {0, 1.0f, 30}, {30, 1.0f, 60}, {0, 0.05f, 2}, {3, 0.1f, 6}, {5, 0.0f, 5}, {0, 2.0f, 60}, {7, -1.0f, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("start frame " + std::to_string(c.startFrame) + ", " + std::to_string(c.seconds) + " s");
        // Each case needs a new scene and a clock back at frame 0. TearDown goes first so that the
        // old scene is destroyed before the new one takes its place.
        TearDown();
        scene = std::make_unique<Scene>();
        SetUp();
        RunUntilFrame(c.startFrame);
        Resumed r;
        const float start = Time::time;
        WaitAndRecord(c.seconds, &r, this);  // as if called from an Update of this frame
        // Stops just before the expected frame runs, so the record must still be untouched.
        RunUntilFrame(c.expectedFrame);
        EXPECT_EQ(r.frame, -1) << "resumed too early";
        Frame();
        EXPECT_EQ(r.frame, c.expectedFrame);
        EXPECT_TRUE(r.inRoutineStep);
        EXPECT_TRUE(r.onMainThread);
        // The slack covers the float clock: the delay from frame 30 to 60 ends at 1.9999994 s,
        // slightly less than start plus 1 s.
        EXPECT_GE(r.time + 1e-4f, start + std::max(c.seconds, 0.0f));
    }
}

TEST_F(TaskTest, RunsToItsFirstWaitWhenCalledAndLivesOnWithoutItsTaskObject) {
    std::vector<std::string> log;
    Append(0.1f, &log, "a");  // result discarded: fire and forget
    EXPECT_EQ(log, (std::vector<std::string>{"a begins"}));
    Frames(4);
    EXPECT_EQ(log, (std::vector<std::string>{"a begins", "a ends"}));
    EXPECT_EQ(scheduler().pendingCount(), 0u);
}

TEST_F(TaskTest, ZeroDelayStartedDuringTheRoutineStepWaitsForTheNextOne) {
    std::vector<int> frames;
    SpawnWithZeroDelay(&frames);
    Frame();
    EXPECT_EQ(frames, (std::vector<int>{0}));
    Frame();
    EXPECT_EQ(frames, (std::vector<int>{0, 1}));

    // A task that keeps waiting 0 s moves one step per routine step, never looping within one.
    int count = 0;
    CountRoutineSteps(&count, 100);
    // Three frames give three resumes out of 100; the task is still waiting when the test ends.
    Frames(3);
    EXPECT_EQ(count, 3);
}

TEST_F(TaskTest, TaskAwaitedByTwoOthersResumesBothWhenItEnds) {
    std::vector<std::string> log;
    Task fall = Append(1.0f, &log, "fall");
    // Each waiter holds its own Task object for the same running coroutine, so the delay runs once
    // and its end wakes both, in the order they began to wait.
    AwaitThen(fall, &log, "first");
    AwaitThen(fall, &log, "second");
    RunUntilFrame(30);
    EXPECT_EQ(log, (std::vector<std::string>{"fall begins"}));
    EXPECT_FALSE(fall.done());
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"fall begins", "fall ends", "first at 30", "second at 30"}));
    EXPECT_TRUE(fall.done());

    // Awaiting a finished task goes on at once, inside the call.
    AwaitThen(fall, &log, "late");
    EXPECT_EQ(log.back(), "late at 31");
}

TEST_F(TaskTest, ExceptionEndsOnlyThatTaskIsLoggedAndItsAwaitersGoOn) {
    LogCapture capture;
    std::vector<std::string> log;
    Task thrower = ThrowAfter(0.1f, &log);
    // The awaiter goes on in frame 3, where the thrower fails, and adds no second error line. The
    // bystander's 0.2 s end later, in frame 6.
    AwaitThen(thrower, &log, "awaiter");
    Append(0.2f, &log, "bystander");
    Frames(10);
    EXPECT_EQ(log, (std::vector<std::string>{"bystander begins", "thrower wakes", "awaiter at 3", "bystander ends"}));
    EXPECT_TRUE(thrower.done());
    EXPECT_TRUE(thrower.failed());
    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_EQ(capture.lines[0].level, LogLevel::Error);
    EXPECT_EQ(capture.lines[0].text, "Task failed: boom");
}

TEST_F(TaskTest, EqualDueTimesResumeInSchedulingOrderAndEarlierDueTimesFirst) {
    std::vector<std::string> log;
    std::vector<std::string> expected;
    // Both due within frame 2 (t = 0.0667); the shorter one, scheduled later, is due first.
    Append(0.04f, &log, "E");
    Append(0.035f, &log, "F");
    expected = {"F ends", "E ends"};
    // Enough equal due times, interleaved with others, that a heap without a tie-break scrambles them.
    for (int i = 0; i < 12; ++i) {
        Append(0.5f, &log, "half" + std::to_string(i));
        Append(1.0f, &log, "one" + std::to_string(i));
    }
    for (int i = 0; i < 12; ++i) expected.push_back("half" + std::to_string(i) + " ends");
    for (int i = 0; i < 12; ++i) expected.push_back("one" + std::to_string(i) + " ends");
    // Drops the "begins" notes written during the calls above, leaving only the order of the
    // resumes to compare.
    log.clear();
    // Covers frame 15 for the half-second tasks and frame 30 for the one-second ones.
    Frames(40);
    EXPECT_EQ(log, expected);
}

TEST_F(TaskTest, DestroyingTheSchedulerDestroysWaitingFramesWithoutResumingThem) {
    bool waiterDestroyed = false, waiterResumed = false;
    bool awaiterDestroyed = false, awaiterResumed = false;
    Task waiter = HoldSentinel(&waiterDestroyed, &waiterResumed, 5.0f);
    // This one has no delay of its own; it waits only for a task that will never end, and its
    // frame must be freed as well.
    AwaitWithSentinel(waiter, &awaiterDestroyed, &awaiterResumed);
    Frames(3);
    EXPECT_FALSE(waiterDestroyed);
    scene.reset();
    EXPECT_TRUE(waiterDestroyed);
    EXPECT_TRUE(awaiterDestroyed);
    EXPECT_FALSE(waiterResumed);
    EXPECT_FALSE(awaiterResumed);
    // The Task object is still usable after the scheduler and the frame are gone, and a destroyed
    // task does not count as done.
    EXPECT_FALSE(waiter.done());
}
