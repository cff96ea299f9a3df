/*
 * Runs the process-wide thread pool in its threaded and threadless modes and checks where work
 * runs, how results return and what failures do. In the basic path a work item gets its state as a
 * std::any, writes to it and posts a closure to the main-thread queue; the closure takes effect
 * once the test calls Frame(). WaitIdle() covers the work on the workers but not that last step,
 * so tests wait first and then run a frame. The mode and both queues outlive a single test, so the
 * fixture resets them on both sides.
 */
#include "engine/async/ThreadPool.h"

#include "FrameLoop.h"
#include "engine/async/MainThreadQueue.h"

#include <gtest/gtest.h>

#include <any>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

using namespace engine;

namespace {

/// Leaves the process-wide pool threaded and both queues empty, whatever a test did.
struct ThreadPoolTest : asynctest::FrameLoopTest {
    void SetUp() override {
        FrameLoopTest::SetUp();
        ThreadPool::SetThreadless(false);
        ThreadPool::WaitIdle();
        MainThreadQueue::Default().Drain();
    }
    // The order matters: going back to threaded mode hands waiting items to the workers,
    // WaitIdle() lets them finish, and Drain() then takes the closures they posted. Draining first
    // would leave late closures for the next test.
    void TearDown() override {
        ThreadPool::SetThreadless(false);
        ThreadPool::WaitIdle();
        MainThreadQueue::Default().Drain();
        FrameLoopTest::TearDown();
    }
};

/// What a work item saw, handed back the way the game does it.
struct Outcome {
    // A default-constructed id matches no thread, so it doubles as the "has not run yet" mark.
    std::thread::id workThread;
    std::thread::id handBackThread;
    int value = 0;
    bool handedBack = false;
};

void Compute(std::any state) {
    // The cast needs the exact stored type, so callers must queue a plain Outcome*; anything else
    // throws std::bad_any_cast.
    auto* out = std::any_cast<Outcome*>(state);
    out->workThread = std::this_thread::get_id();
    const int value = 6 * 7;
    // The closure keeps the raw pointer, so the Outcome has to live until the main-thread queue
    // has run it.
    MainThreadQueue::Default().Post([out, value] {
        out->value = value;
        out->handBackThread = std::this_thread::get_id();
        out->handedBack = true;
    });
}

}  // namespace

TEST_F(ThreadPoolTest, RunsWorkOffTheMainThreadAndHandsTheResultBackOnIt) {
    EXPECT_GE(ThreadPool::Default().workerCount(), 1u);
    Outcome out;
    ThreadPool::Queue(Compute, &out);
    ThreadPool::WaitIdle();
    EXPECT_NE(out.workThread, mainThread);
    EXPECT_FALSE(out.handedBack) << "results arrive only through the main-thread step";
    Frame();
    EXPECT_TRUE(out.handedBack);
    EXPECT_EQ(out.value, 42);
    EXPECT_EQ(out.handBackThread, mainThread);
}

TEST_F(ThreadPoolTest, ThreadlessWorkRunsOnTheMainThreadInTheRoutineStep) {
    ThreadPool::SetThreadless(true);
    EXPECT_TRUE(ThreadPool::IsThreadless());
    Outcome out;
    bool ranInRoutineStep = false;
    ThreadPool::Queue(
        [&](std::any state) {
            ranInRoutineStep = inRoutineStep;
            Compute(std::move(state));
        },
        &out);
    ThreadPool::WaitIdle();  // does not wait for (or run) threadless work
    EXPECT_EQ(out.workThread, std::thread::id());
    Frame();
    EXPECT_EQ(out.workThread, mainThread);
    EXPECT_TRUE(ranInRoutineStep);
    EXPECT_TRUE(out.handedBack);
    EXPECT_EQ(out.value, 42);
}

TEST_F(ThreadPoolTest, SwitchingThreadsBackOnHandsWaitingItemsToTheWorkers) {
    ThreadPool::SetThreadless(true);
    Outcome out;
    ThreadPool::Queue(Compute, &out);
    // The item was queued while threadless, so it is still waiting here. The switch has to pass it
    // on before WaitIdle(), which would otherwise return with nothing run.
    ThreadPool::SetThreadless(false);
    ThreadPool::WaitIdle();
    EXPECT_NE(out.workThread, std::thread::id());
    EXPECT_NE(out.workThread, mainThread);
    Frame();
    EXPECT_TRUE(out.handedBack);
}

TEST_F(ThreadPoolTest, AFailingWorkItemIsLoggedAndLaterWorkStillRuns) {
    for (bool threadless : {false, true}) {
        SCOPED_TRACE(threadless ? "threadless" : "threaded");
        ThreadPool::SetThreadless(threadless);
        LogCapture capture;
        std::atomic<int> ran{0};
        ThreadPool::Queue([](std::any) { throw std::runtime_error("boom"); });
        // In threaded mode this lets the failure finish before the next item is queued. In
        // threadless mode it waits for nothing, and both items run inside Frame().
        ThreadPool::WaitIdle();
        ThreadPool::Queue([&](std::any state) { ran += std::any_cast<int>(state); }, 5);
        ThreadPool::WaitIdle();
        Frame();
        EXPECT_EQ(ran.load(), 5);
        ASSERT_EQ(capture.lines.size(), 1u);
        EXPECT_EQ(capture.lines[0].level, LogLevel::Error);
        EXPECT_EQ(capture.lines[0].text, "Background work failed: boom");
    }
}

TEST_F(ThreadPoolTest, ManyItemsFromSeveralThreadsAllRunOnce) {
    constexpr int kItems = 200;
    std::atomic<int> sum{0};
    std::mutex idsMutex;
    std::vector<std::thread::id> ids;
    std::thread producer([&] {
        // The number travels by value as the state, because the loop variable has moved on by the
        // time a worker runs the item. This thread queues 1 to 100 while the main thread queues
        // 101 to 200.
        for (int i = 1; i <= kItems / 2; ++i) ThreadPool::Queue([&](std::any s) { sum += std::any_cast<int>(s); }, i);
    });
    for (int i = kItems / 2 + 1; i <= kItems; ++i)
        ThreadPool::Queue(
            [&](std::any s) {
                sum += std::any_cast<int>(s);
                // Several workers may append at once. The loop at the end reads without the lock,
                // which is fine once WaitIdle() has returned.
                std::lock_guard lock(idsMutex);
                ids.push_back(std::this_thread::get_id());
            },
            i);
    // Joining comes first: WaitIdle() could otherwise find the pool idle while the producer still
    // has items to queue.
    producer.join();
    ThreadPool::WaitIdle();
    // 200 * 201 / 2 = 20100; a single lost or repeated item would change the sum.
    EXPECT_EQ(sum.load(), kItems * (kItems + 1) / 2);
    for (auto id : ids) EXPECT_NE(id, mainThread);
}

TEST_F(ThreadPoolTest, WaitIdleFromAWorkItemIsRefusedInsteadOfDeadlocking) {
    LogCapture capture;
    // The inner call throws inside the item, so it is logged like any other failure and the outer
    // WaitIdle() can return.
    ThreadPool::Queue([](std::any) { ThreadPool::WaitIdle(); });
    ThreadPool::WaitIdle();
    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_EQ(capture.lines[0].text,
              "Background work failed: ThreadPool::WaitIdle called from a work item would wait for itself");
}

#if defined(__linux__)
TEST(ThreadPoolCoresTest, UsableCoresFollowTheAffinityNotTheMachine) {
    // On a thread of its own, so the test's own threads keep every core.
    std::thread pinned([] {
        cpu_set_t all;
        ASSERT_EQ(sched_getaffinity(0, sizeof(all), &all), 0);
        EXPECT_EQ(ThreadPool::UsableCores(), static_cast<unsigned>(CPU_COUNT(&all)));
        // The process may not be allowed on core 0, so the thread is pinned to the first core it
        // already has.
        int first = 0;
        while (!CPU_ISSET(first, &all)) ++first;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
        EXPECT_EQ(ThreadPool::UsableCores(), 1u);
    });
    pinned.join();
}
#endif
