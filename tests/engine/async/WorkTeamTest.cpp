/*
 * Checks that a WorkTeam splits a job into numbered parts, runs each part once and returns from
 * Run() when all are done. The shared helper counts runs per part over many rounds, and the tests
 * apply it to different sizes, after a pause, after a failure and just before destruction. Others
 * cover nested and concurrent Run() calls and the threadless switch, which belongs to ThreadPool
 * and affects teams too.
 */
#include "engine/async/WorkTeam.h"

#include "engine/async/ThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using engine::ThreadPool;
using engine::WorkTeam;

namespace {

// Runs `parts` parts on `team` `rounds` times and checks that each part ran exactly once a
// round, whichever thread took it.
void ExpectEveryPartOnce(WorkTeam& team, unsigned parts, int rounds) {
    for (int round = 0; round < rounds; ++round) {
        // Fresh counters each round. They are local, so Run() must not return while a part could
        // still touch them.
        std::vector<std::atomic<int>> runs(parts);
        team.Run(parts, [&](unsigned k) { runs[k].fetch_add(1); });
        for (unsigned k = 0; k < parts; ++k) ASSERT_EQ(runs[k].load(), 1) << "part " << k << ", round " << round;
    }
}

}  // namespace

TEST(WorkTeamTest, EveryPartRunsOnceForAnyTeamAndPartCount) {
    struct Case {
        unsigned size;
        unsigned parts;
    };
    // The pairs cover fewer parts than threads (5 and 2), equal numbers, and far more parts than
    // threads (4 and 64). A size of 0 is accepted and reported as 1.
    for (const Case c : {Case{0, 3}, Case{1, 4}, Case{2, 1}, Case{2, 2}, Case{3, 7}, Case{4, 64}, Case{5, 2}}) {
        SCOPED_TRACE("team of " + std::to_string(c.size) + ", " + std::to_string(c.parts) + " parts");
        WorkTeam team(c.size);
        EXPECT_EQ(team.size(), c.size == 0 ? 1u : c.size);
        ExpectEveryPartOnce(team, c.parts, 200);
    }
}

TEST(WorkTeamTest, NoPartsReturnsAtOnce) {
    WorkTeam team(3);
    bool ran = false;
    team.Run(0, [&](unsigned) { ran = true; });
    EXPECT_FALSE(ran);
}

TEST(WorkTeamTest, PartsShareTheWorkAcrossThreads) {
    // Each part waits until another thread has taken a part too: this returns only when the
    // workers really take parts alongside the caller.
    WorkTeam team(2);
    std::atomic<int> started{0};
    std::set<std::thread::id> threads;
    std::mutex threadsMutex;
    team.Run(2, [&](unsigned) {
        started.fetch_add(1);
        while (started.load() < 2) std::this_thread::yield();
        // Both parts are past the spin loop by now and may insert at the same time; std::set needs
        // the lock.
        std::lock_guard lock(threadsMutex);
        threads.insert(std::this_thread::get_id());
    });
    EXPECT_EQ(threads.size(), 2u);
}

TEST(WorkTeamTest, WorkersSleepBetweenJobsAndWakeForTheNext) {
    WorkTeam team(3);
    ExpectEveryPartOnce(team, 6, 1);
    // Long enough for every worker to have stopped watching and gone to sleep.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ExpectEveryPartOnce(team, 6, 3);
}

TEST(WorkTeamTest, AThrowingPartLetsTheOthersRunAndRethrowsTheFirst) {
    WorkTeam team(3);
    std::atomic<int> ran{0};
    try {
        team.Run(8, [&](unsigned k) {
            ran.fetch_add(1);
            // Only part 5 throws, and it counts itself first, so the total still reaches 8 when
            // the other seven run.
            if (k == 5) throw std::runtime_error("the part at k = 5 failed");
        });
        FAIL() << "the part's exception was not rethrown";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "the part at k = 5 failed");
    }
    EXPECT_EQ(ran.load(), 8);
    // The team is still usable, and the failure does not come back.
    ExpectEveryPartOnce(team, 8, 5);
}

TEST(WorkTeamTest, ARunFromInsideAPartRunsItsPartsOnThatThread) {
    WorkTeam team(3);
    // One slot for each pair of outer and inner part: outer 2 with k 3 lands in 2 * 4 + 3 = 11,
    // the last of 12.
    std::vector<std::atomic<int>> inner(4 * 3);
    team.Run(3, [&](unsigned outer) {
        const std::thread::id self = std::this_thread::get_id();
        // The outer part is itself running on the team, so a nested call that waited for other
        // members could block. The inner parts are expected to stay on the thread that made the
        // call.
        team.Run(4, [&](unsigned k) {
            EXPECT_EQ(std::this_thread::get_id(), self);
            inner[outer * 4 + k].fetch_add(1);
        });
    });
    for (const auto& count : inner) EXPECT_EQ(count.load(), 1);
}

TEST(WorkTeamTest, CallsFromSeveralThreadsAtOnceAllComplete) {
    WorkTeam team(3);
    std::vector<std::thread> callers;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t) {
        // Four callers share one team for 100 rounds each. Every caller checks its own counters,
        // so parts mixed up between overlapping jobs show as a count other than 1.
        callers.emplace_back([&] {
            for (int round = 0; round < 100; ++round) {
                std::vector<std::atomic<int>> runs(5);
                team.Run(5, [&](unsigned k) { runs[k].fetch_add(1); });
                for (const auto& r : runs) {
                    if (r.load() != 1) failures.fetch_add(1);
                }
            }
        });
    }
    for (std::thread& t : callers) t.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST(WorkTeamTest, ThreadlessModeRunsEverythingOnTheCaller) {
    WorkTeam team(3);
    ThreadPool::SetThreadless(true);
    const std::thread::id self = std::this_thread::get_id();
    // A plain int is enough, because every part is expected on the calling thread.
    int ran = 0;
    team.Run(4, [&](unsigned) {
        EXPECT_EQ(std::this_thread::get_id(), self);
        ++ran;
    });
    // The mode is process-wide, so it is put back before the test ends; later tests need real
    // workers.
    ThreadPool::SetThreadless(false);
    EXPECT_EQ(ran, 4);
}

TEST(WorkTeamTest, TheDefaultTeamIsSmallAndShared) {
    WorkTeam& team = WorkTeam::Default();
    EXPECT_EQ(&team, &WorkTeam::Default());
    EXPECT_GE(team.size(), 1u);
    EXPECT_LE(team.size(), WorkTeam::kDefaultLimit);
    // Twice as many parts as members, so some member has to take more than one.
    ExpectEveryPartOnce(team, team.size() * 2, 10);
}

TEST(WorkTeamTest, ATeamDestroyedRightAfterItsWorkEndsCleanly) {
    // Destruction follows straight after Run(), when workers may not have gone to sleep yet.
    // Repeating it 50 times gives different timings a chance to occur.
    for (int round = 0; round < 50; ++round) {
        auto team = std::make_unique<WorkTeam>(3);
        ExpectEveryPartOnce(*team, 3, 1);
    }
}
