#pragma once
// The one finger a bot's hand plays with.

#include "engine/core/Math.h"

#include <string>

/// Where a hand's finger actions go: the game's input in a run, a recorder in tests.
class Finger {
public:
    virtual ~Finger() = default;
    virtual void Down(engine::Vector2 position) = 0;  ///< Touches the screen at `position` (px).
    virtual void Move(engine::Vector2 position) = 0;  ///< Drags the held finger to `position` (px).
    virtual void Up(engine::Vector2 position) = 0;    ///< Lifts the finger at `position` (px).
    virtual void Click(const std::string& button) = 0;  ///< Taps the UI button at scene path `button`.
};
