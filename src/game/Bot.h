#pragma once
// The autoplay bot: plays with one finger the way a player would, for --autoplay.

#include "engine/core/Math.h"
#include "engine/input/InputSource.h"
#include "game/Finger.h"
#include "game/HideNSeekPilot.h"
#include "game/Hand.h"
#include "game/HumanHand.h"
#include "game/Intent.h"

#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>

class BentGameplay;
class PlayerController;

/// Plays the game from what is on screen. Each frame a policy turns what it sees (the end pages,
/// the balance of a bent section, the runner and what lies ahead of it, the hide-and-seek
/// arena) into an Intent, and a
/// hand carries it out: the perfect hand at once, the human model's hand late, slowly and a little
/// off. Another way of playing is one more policy function, called from Decide.
///
/// At the end of each level it prints one line to stdout:
/// `level N (id I): won at frame F`, `level N (id I): lost at frame F (Reason)`, or, when the run
/// stops first, `level N (id I): unfinished at frame F` (N counts from 1 in the level list).
class Bot : public engine::InputSource {
public:
    /// The perfect bot, or with `human` the human model: the person `seed` picks around that
    /// pace (HumanHand::Spread::Person), with their moments and aim errors drawn from it too.
    explicit Bot(std::optional<HumanHand::Pace> human = std::nullopt, std::uint32_t seed = 1);
    ~Bot() override;

    /// Where the result lines go: stdout, or nowhere when null (a benchmark's report owns stdout).
    static inline std::ostream* results = &std::cout;
    /// CPU time (ms) of the calling thread spent in bots' turns so far. A benchmark of the
    /// game's own frames takes it out: a person's thinking costs the phone nothing.
    static inline double thinkingMs = 0.0;

    void Apply(int frame) override;

private:
    /// What to do this frame, from what can be seen now.
    Intent Decide(int frame);
    /// An end page is up, with `button` (its path) to go on.
    Intent PagePolicy(const char* button);
    Intent BentPolicy(const BentGameplay& bent) const;
    /// Which side the nearest blade about to pass over the contortion hangs on: +1 right, -1 left, 0 none (or the middle).
    static int BladeSideAhead(const BentGameplay& bent);
    Intent RunnerPolicy(const PlayerController& player);
    Intent WalkPolicy();
    /// Sideways target for the runner: the free lane nearest to it, looking `ahead` units on.
    float ChooseLane(engine::Vector3 from, float ahead) const;
    /// The same for a player who acts `late` units of running after seeing: the lane clear
    /// furthest on, less the way it takes to get there.
    float ChooseOpenLane(engine::Vector3 from, float late) const;
    /// Prints the result line of a level that has just ended.
    void ReportLevel(int frame);

    std::unique_ptr<Finger> finger_;
    std::unique_ptr<Hand> hand_;
    float lane_ = 0.0f;
    int pageFrames_ = 0;
    HideNSeekPilot hideNSeek_;
    // The level being played, for its result line.
    bool levelOpen_ = false;
    int levelIndex_ = 0;
    int levelId_ = 0;
    int lastFrame_ = 0;
};
