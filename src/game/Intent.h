#pragma once
// What the autoplay bot means to do in one frame, said the way a player would say it.

#include "engine/core/Math.h"

#include <string>

/// One frame's wish of a bot policy, in terms of what is on screen rather than of fingers; a
/// hand (PerfectHand, HumanHand) turns a stream of them into finger actions.
struct Intent {
    enum class Kind {
        Wait,   ///< Nothing to do: the finger stays as it is.
        Lift,   ///< Finger off the screen: nothing to play.
        Page,   ///< An end page is up: finger off, looking at it.
        Click,  ///< Press the page button `button` (meant once: a hand presses it once).
        Steer,  ///< Runner: finger down, `side` -1/0/+1 steers left/straight on/right.
        Push,   ///< Bent section: finger down, `side` -1/0/+1 pushes the balance left/not/right.
        Walk,   ///< Free walk: finger down, dragged along `direction`.
    };

    Intent(Kind kind = Kind::Wait, int side = 0) : kind(kind), side(side) {}  // NOLINT: a kind reads as an intent

    Kind kind = Kind::Wait;
    int side = 0;                     ///< Steer and Push: -1, 0 or +1.
    engine::Vector2 direction{0.0f};  ///< Walk: screen direction (unit length, or zero to stand).
    std::string button;               ///< Click: the button's path in the scene.

    /// Kinds played with the finger held down.
    bool FingerDown() const { return kind == Kind::Steer || kind == Kind::Push || kind == Kind::Walk; }
    bool operator==(const Intent&) const = default;
};
