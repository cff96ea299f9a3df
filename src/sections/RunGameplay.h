#pragma once
// A run section: shows the runner at its start arrow and hands the input to the runner controls.

#include "engine/core/Transform.h"
#include "sections/GameplayBase.h"

/// Run section.
class RunGameplay : public GameplayBase {
public:
    engine::Ref<engine::Transform> runnerStartArrow;  ///< Where the player is shown when the section starts.
    bool startRunning = false;                        ///< Whether the player runs at once.

    void StartGameplay() override;
    void ResetGameplay() override;
    void Reflect(engine::FieldVisitor& v) override;
};
