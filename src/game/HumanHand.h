#pragma once
// The hand of the human model: a quick person's reaction, pace and aim.

#include "game/Hand.h"

#include <cstdint>
#include <deque>
#include <optional>

/// Plays like a person: acts on what it saw `reaction` frames ago, makes up its mind at most
/// every `decide` frames, keeps each finger change at least `press` frames, and places the
/// finger up to `kAimError` px off in x and y (an error drawn from its own seeded generator).
class HumanHand : public Hand {
public:
    /// The pace of a person, in game frames.
    struct Pace {
        int reaction = 6;  ///< Frames between a sight and the decision made on it.
        int decide = 3;    ///< Least frames between two decisions (1: every frame).
        int press = 3;     ///< Least frames between two finger changes (touch, drag, lift, tap).
    };

    static constexpr float kAimError = 4.0f;  ///< Largest aim error on each axis (px).

    HumanHand(Finger& finger, Pace pace, std::uint32_t seed);
    void Act(const Intent& intent, int frame) override;
    int Lag() const override { return pace_.reaction; }
    int CommittedSide(Intent::Kind kind) const override;

    /// Frames of 1/30 s that last at least `ms` milliseconds (0 for 0).
    static int FramesOf(int ms);

private:
    /// One finger change towards the plan; false when there is nothing to change.
    bool Step();
    engine::Vector2 Aim(engine::Vector2 target);

    Pace pace_;
    std::uint64_t random_;
    std::deque<Intent> sights_;          ///< The last `reaction` + 1 intents, oldest first.
    std::optional<Intent> pendingClick_; ///< A tap seen since the last decision, not yet decided on.
    Intent plan_;                        ///< The last decision, carried out change by change.
    engine::Vector2 aimedAt_{0.0f};      ///< Where the finger was meant to be (before the error).
    int lastFrame_ = -1;
    int nextDecision_ = 0;
    int nextChange_ = 0;
};
