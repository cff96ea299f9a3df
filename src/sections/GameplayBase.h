#pragma once
// The section contract: every section of a level's chain derives from this.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

/// A section of a level; the chain is sorted by `gameplayId` and linked through `nextGameplay`.
class GameplayBase : public engine::Component {
public:
    int gameplayId = 0;                         ///< Position of the section in its level.
    engine::Ref<GameplayBase> nextGameplay;     ///< The section that follows (none after the last).

    /// Makes this the section being played.
    virtual void StartGameplay() = 0;
    /// Back to the section's initial play state.
    virtual void ResetGameplay() = 0;

    void Reflect(engine::FieldVisitor& v) override;
};
