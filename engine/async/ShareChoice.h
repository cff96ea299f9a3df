#pragma once
// Whether a piece of per-frame work is better shared among a work team's threads or done by its
// caller alone, learnt from the wall-clock times of recent runs of each.

#include <array>
#include <cstdint>

namespace engine {

/// Picks, run by run, between sharing a repeated piece of work among a team and doing it on the
/// calling thread alone: whichever has lately taken less wall-clock time, trying the other now
/// and then, since which is faster changes with what else keeps the cores busy (sharing loses
/// where the team's cores are taken by other programs, or are slow ones). The work must give the
/// same result either way.
class ShareChoice {
public:
    /// Runs of each kind remembered; the median of their times is its estimate.
    static constexpr int kRemembered = 5;
    /// Runs of each kind remembered first, before the estimates decide.
    static constexpr int kOpening = 2;
    /// Now and then kTryRuns runs in a row go the other way, to notice when that has become the
    /// faster: kTryEvery runs after the choice was made or turned, then twice as many runs later
    /// after each try that left it as it was, up to kTryEveryMost. A run that goes another way
    /// than the one before it is not remembered: it pays for the turn (a team's sleeping threads
    /// woken, or left), so a try takes two.
    static constexpr std::uint32_t kTryEvery = 32;
    static constexpr std::uint32_t kTryEveryMost = 256;
    static constexpr std::uint32_t kTryRuns = 2;
    /// The choice turns only to a way whose estimate is below this share of the other's: between
    /// two ways about as fast, turning back and forth costs more (a team's threads fall asleep
    /// while it runs alone, and waking them takes time).
    static constexpr double kTurnBelow = 0.9;

    /// True: share the next run; false: run it alone.
    bool Share() const;
    /// Records how long a run took (seconds), shared or alone.
    void Took(bool shared, double seconds);
    /// The median of the remembered times of shared (true) or lone runs (seconds); negative
    /// while there are none.
    double Estimate(bool shared) const;

private:
    struct Times {
        std::array<double, kRemembered> seconds{};
        int count = 0;  // remembered, at most kRemembered
        int next = 0;   // where the next one goes
    };
    std::array<Times, 2> times_;  // [0] alone, [1] shared
    std::uint32_t runs_ = 0;
    bool decided_ = false;       // both ways have had their opening runs
    bool sharing_ = true;        // the way taken, but for the tries
    bool lastShared_ = false;    // the way of the last run (runs_ > 0)
    std::uint32_t tryEvery_ = kTryEvery;
    std::uint32_t sinceTry_ = 0;  // runs the chosen way since the choice, its turn or the last try
    std::uint32_t trying_ = 0;    // runs of the current try still to go
};

}  // namespace engine
