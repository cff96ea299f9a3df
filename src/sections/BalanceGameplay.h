#pragma once
// A balance section: resets itself when first enabled and does nothing else.

#include "sections/GameplayBase.h"

/// Balance section.
class BalanceGameplay : public GameplayBase {
public:
    void OnStart() override { ResetGameplay(); }
    void StartGameplay() override {}
    void ResetGameplay() override {}
};
