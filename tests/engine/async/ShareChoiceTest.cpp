#include "engine/async/ShareChoice.h"

#include <gtest/gtest.h>

#include <string>

using engine::ShareChoice;

namespace {

// Runs `runs` runs as the choice says, each taking `alone` or `shared` seconds; returns how many
// were shared.
int SharedRuns(ShareChoice& choice, int runs, double alone, double shared) {
    int count = 0;
    for (int i = 0; i < runs; ++i) {
        const bool share = choice.Share();
        count += share ? 1 : 0;
        choice.Took(share, share ? shared : alone);
    }
    return count;
}

}  // namespace

TEST(ShareChoiceTest, TakesTheClearlyFasterWayAndTriesTheOtherNowAndThen) {
    struct Case {
        const char* what;
        double alone, shared;
        int fewestShared, mostShared;  // of 320 runs
    };
    // 320 runs: the opening three of each way (the first of each a turn, not remembered), then
    // tries of two runs the slower way after 32, 64 and 128 runs.
    const Case cases[] = {
        {"sharing twice as fast", 2.0, 1.0, 308, 314},
        {"sharing slower", 1.0, 1.5, 6, 12},
        {"the same", 1.0, 1.0, 308, 314},
        {"sharing a little slower", 1.0, 1.05, 6, 12},
    };
    for (const Case& c : cases) {
        ShareChoice choice;
        const int shared = SharedRuns(choice, 320, c.alone, c.shared);
        EXPECT_GE(shared, c.fewestShared) << c.what;
        EXPECT_LE(shared, c.mostShared) << c.what;
        EXPECT_DOUBLE_EQ(choice.Estimate(true), c.shared) << c.what;
        EXPECT_DOUBLE_EQ(choice.Estimate(false), c.alone) << c.what;
    }
}

TEST(ShareChoiceTest, RemembersNoRunThatTurnsTheOtherWay) {
    // Turning costs: the first run of each try is slow. Only the runs after it count.
    ShareChoice choice;
    bool last = true;
    for (int i = 0; i < 200; ++i) {
        const bool share = choice.Share();
        const bool turned = i == 0 || share != last;
        last = share;
        choice.Took(share, turned ? 100.0 : (share ? 1.0 : 2.0));
    }
    EXPECT_DOUBLE_EQ(choice.Estimate(true), 1.0);
    EXPECT_DOUBLE_EQ(choice.Estimate(false), 2.0);
}

TEST(ShareChoiceTest, FollowsAChangeWithinAFewTriesAndIgnoresOneSlowRun) {
    ShareChoice choice;
    SharedRuns(choice, 96, 2.0, 1.0);
    // One shared run slowed down (its thread put to sleep) does not turn the choice.
    choice.Took(true, 50.0);
    EXPECT_DOUBLE_EQ(choice.Estimate(true), 1.0);

    // Sharing becomes a little slower than running alone: too little to turn for.
    EXPECT_GE(SharedRuns(choice, 160, 1.0, 1.05), 147);

    // The team's cores become busy: sharing now takes three times as long as running alone.
    // Within a few runs the choice turns to alone, and from then on shares only to try: after
    // 32 runs, then 64, then 128.
    SharedRuns(choice, 6, 1.0, 3.0);
    EXPECT_FALSE(choice.Share());
    const auto tries = static_cast<int>(ShareChoice::kTryRuns);
    EXPECT_EQ(SharedRuns(choice, 7 * static_cast<int>(ShareChoice::kTryEvery), 1.0, 3.0), 3 * tries);
}

TEST(ShareChoiceTest, EstimatesAreMediansOfTheLastRuns) {
    ShareChoice choice;
    EXPECT_LT(choice.Estimate(true), 0.0);
    choice.Took(false, 100.0);  // the first run of all is a turn: not remembered
    EXPECT_LT(choice.Estimate(false), 0.0);
    const double times[] = {5.0, 1.0, 3.0, 9.0};
    double expected[] = {5.0, 3.0, 3.0, 4.0};
    for (int i = 0; i < 4; ++i) {
        choice.Took(false, times[i]);
        EXPECT_DOUBLE_EQ(choice.Estimate(false), expected[i]) << "after " << i + 1 << " runs";
    }
    // Older runs than the last five are forgotten.
    for (double t : {7.0, 7.0, 7.0, 7.0, 7.0}) choice.Took(false, t);
    EXPECT_DOUBLE_EQ(choice.Estimate(false), 7.0);
    EXPECT_LT(choice.Estimate(true), 0.0);
}
