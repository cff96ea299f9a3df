#pragma once
// The mark of the level's end: a bent section followed by one of these is the last bent section.

#include "sections/GameplayBase.h"

/// End-of-level section (no behaviour of its own).
class EndLevelGameplay : public GameplayBase {
public:
    void StartGameplay() override {}
    void ResetGameplay() override {}
};
