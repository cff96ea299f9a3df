#pragma once
// What the player hears and sees when something happens in play.

#include "game/LevelConfig.h"

/// The game's events, turned into sounds, confetti and HUD counters. Every call is safe without a
/// HUD or a sound manager in the scene (tests build scenes without them).
class Feedback {
public:
    /// An item or a pole part was picked up.
    static void ItemCollected();
    /// A diamond was picked up: the pickup sound and one more on the HUD's counter.
    static void DiamondCollected();
    /// The level ended for `reason`: the win fanfare and confetti, or the sound of the hit or the fall.
    static void LevelEnded(Game::State::EndLevelReasonEnum reason);
    /// A HUD button was pressed.
    static void ButtonPressed();
};
