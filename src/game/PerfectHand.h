#pragma once
// The hand of the perfect bot.

#include "game/Hand.h"

/// Does each frame's intent in that very frame: no delay, no error, a new drag every frame.
class PerfectHand : public Hand {
public:
    using Hand::Hand;
    void Act(const Intent& intent, int frame) override;
};
