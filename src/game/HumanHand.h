#pragma once
// The hand of the human model: a person's reaction, pace and aim, and how they vary.

#include "game/Hand.h"

#include <cstdint>
#include <deque>
#include <optional>

/// Plays like a person: acts on what it saw `reaction` frames ago, makes up its mind at most
/// every `decide` frames, keeps each finger change at least `press` frames, and places the
/// finger up to `kAimError` px off in x and y. With a Spread, the seed also picks the person
/// (their own reaction around the pace's) and their moments (each decision seen a little
/// earlier or later, presses held a little longer, now and then a late decision or a long
/// hold, drags that reach too far or not far enough). Everything random comes from the hand's
/// own seeded generator: one seed, one run.
class HumanHand : public Hand {
public:
    /// The pace of a person, in game frames: the means the Spread varies around.
    struct Pace {
        int reaction = 6;  ///< Frames between a sight and the decision made on it.
        int decide = 3;    ///< Least frames between two decisions (1: every frame).
        int press = 3;     ///< Least frames between two finger changes (touch, drag, lift, tap).
    };

    /// How far one person, and one moment, is from the pace (all zero: the pace exactly).
    struct Spread {
        float reaction = 0.0f;  ///< This person's reaction: the pace's times 1 ± up to this.
        int seeing = 0;         ///< Each decision acts on a sight up to this many frames older or newer.
        int timing = 0;         ///< Each finger change held up to this many frames longer.
        float slip = 0.0f;      ///< Chance, per decision and per finger change, of a slip: the
                                ///< decision taken, or the change held, late.
        int slipFrames = 0;     ///< Longest slip (frames); a slip lasts at least 2.
        float drag = 0.0f;      ///< Each drag's offset from the press point: its length times 1 ± up
                                ///< to this, and as much of it off to the side.

        /// A person: reaction within ±40 % of the pace's, each decision on a sight up to 2 frames
        /// older or newer, finger changes held up to 2 frames longer, a slip of up to 8 frames
        /// (a quarter of a second) in one decision or change in a hundred, drags up to 25 % off.
        static Spread Person() { return {0.4f, 2, 2, 0.01f, 8, 0.25f}; }
    };

    static constexpr float kAimError = 4.0f;  ///< Largest aim error on each axis (px).

    /// A hand at `pace` exactly (no spread), aim errors drawn from `seed`.
    HumanHand(Finger& finger, Pace pace, std::uint32_t seed);
    /// The person `seed` picks around `pace` by `spread`.
    HumanHand(Finger& finger, Pace pace, std::uint32_t seed, Spread spread);
    void Act(const Intent& intent, int frame) override;
    int Lag() const override { return reaction_; }
    int CommittedSide(Intent::Kind kind) const override;

    /// This person's own reaction (frames): the pace's, moved by the Spread for the seed.
    int reaction() const { return reaction_; }

    /// Frames of 1/30 s that last at least `ms` milliseconds (0 for 0).
    static int FramesOf(int ms);

private:
    /// One finger change towards the plan; false when there is nothing to change.
    bool Step();
    engine::Vector2 Aim(engine::Vector2 target);
    /// Where a drag meant for `target` goes, by the Spread's drag error.
    engine::Vector2 Drag(engine::Vector2 target);
    /// The next number of the generator, evenly in [-1, 1).
    float Next();
    /// A whole number evenly in [lo, hi].
    int Between(int lo, int hi);
    /// True with chance `p`.
    bool Chance(float p);
    /// What was wished `ago` frames before the current one (Wait before the first).
    Intent Seen(int ago) const;

    Pace pace_;
    Spread spread_;
    std::uint64_t random_;
    int reaction_ = 0;                   ///< This person's reaction (frames).
    std::deque<Intent> sights_;          ///< The last `reaction_` + `seeing` + 1 intents, oldest first.
    std::optional<Intent> pendingClick_; ///< A tap seen since the last decision, not yet decided on.
    Intent plan_;                        ///< The last decision, carried out change by change.
    engine::Vector2 aimedAt_{0.0f};      ///< Where the finger was meant to be (before the error).
    int lastFrame_ = -1;
    int nextDecision_ = 0;
    int nextChange_ = 0;
};
