#pragma once
// A bot's hand: how intents become the actions of one finger.

#include "engine/core/Math.h"
#include "game/Finger.h"
#include "game/Intent.h"

/// Turns a policy's intents, one per frame, into touches, drags, lifts and button taps.
class Hand {
public:
    explicit Hand(Finger& finger) : finger_(finger) {}
    virtual ~Hand() = default;

    /// Plays frame `frame` (called once a frame, frames in order) given what the policy wants now.
    virtual void Act(const Intent& intent, int frame) = 0;

    /// Frames between what the policy sees and what the finger does about it (0: at once).
    virtual int Lag() const { return 0; }
    /// What this hand has already made up its mind to do but not yet done: the sum, over the
    /// next Lag() frames, of the `side` it will play for intents of `kind` (a person knows
    /// what their own finger is about to do). 0 for a hand that acts at once.
    virtual int CommittedSide(Intent::Kind kind) const { (void)kind; return 0; }

    /// Where every press starts (px): low in the middle of the portrait screen.
    static engine::Vector2 Base() { return engine::Vector2(360.0f, 300.0f); }
    /// Where the finger is held for `intent` (px), having gone down at Base().
    static engine::Vector2 Target(const Intent& intent);

protected:
    void Press(engine::Vector2 position);
    /// Drags the held finger; nothing when it is already there.
    void MoveTo(engine::Vector2 position);
    /// Lifts the finger if it is down.
    void Release();
    void Click(const std::string& button) { finger_.Click(button); }

    bool down() const { return down_; }

    /// The kind of play the current press serves; Wait when none (at start, after a Lift).
    Intent::Kind pressKind_ = Intent::Kind::Wait;

private:
    Finger& finger_;
    bool down_ = false;
    engine::Vector2 at_ = Base();
};
