/*
 * Posts actions to a queue, from three worker threads or from inside a running action, and checks
 * which of them one Drain call runs, in what order and on which thread. Posting only stores the
 * action; it runs in a later Drain. The count Drain returns includes an action that threw.
 */
#include "engine/async/MainThreadQueue.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace engine;

TEST(MainThreadQueueTest, RunsEveryPostFromAnyThreadInOrderOnTheDrainingThread) {
    MainThreadQueue queue;
    std::vector<int> seen;  // touched only by the drained actions, on this thread
    std::vector<std::thread::id> threads;
    std::vector<std::thread> posters;
    for (int t = 0; t < 3; ++t)
        posters.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i)
                queue.Post([&, v = t * 1000 + i] {
                    seen.push_back(v);
                    threads.push_back(std::this_thread::get_id());
                });
        });
    // Joining first makes the size exact, 3 posters times 50 posts, and leaves no Post to overlap
    // with Drain.
    for (auto& p : posters) p.join();
    EXPECT_EQ(queue.size(), 150u);
    EXPECT_EQ(queue.Drain(), 150);
    ASSERT_EQ(seen.size(), 150u);
    for (auto id : threads) EXPECT_EQ(id, std::this_thread::get_id());
    // Each poster's own actions keep their order.
    std::vector<int> last(3, -1);
    // 2007 splits into poster 2 and turn 7, which must be above that poster's last turn. Different
    // posters may interleave freely.
    for (int v : seen) {
        EXPECT_GT(v % 1000, last[v / 1000]);
        last[v / 1000] = v % 1000;
    }
}

TEST(MainThreadQueueTest, PostsMadeWhileDrainingWaitAndFailuresAreLogged) {
    Log::SetStderr(false);
    LogCapture capture;
    MainThreadQueue queue;
    std::vector<std::string> log;
    queue.Post([&] {
        log.push_back("first");
        queue.Post([&] { log.push_back("posted while draining"); });
    });
    queue.Post([] { throw std::runtime_error("boom"); });
    queue.Post([&] { log.push_back("after the failure"); });
    // The throwing action counts as run; the one posted by the first action does not.
    EXPECT_EQ(queue.Drain(), 3);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "after the failure"}));
    EXPECT_EQ(queue.Drain(), 1);
    EXPECT_EQ(log.back(), "posted while draining");
    ASSERT_EQ(capture.lines.size(), 1u);
    EXPECT_EQ(capture.lines[0].level, LogLevel::Error);
    EXPECT_EQ(capture.lines[0].text, "Main-thread action failed: boom");
    Log::SetStderr(true);
}
