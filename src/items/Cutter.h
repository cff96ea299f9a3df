#pragma once
// A spinning blade: ends the run of the runner, makes the contortionist fall once.

#include "engine/async/Task.h"
#include "engine/core/Component.h"

/// On an object with a trigger collider; spins about its own z axis.
class Cutter : public engine::Component {
public:
    bool alreadyCut = false;  ///< Set by the first contortionist it makes fall; then it ignores everything.

    static constexpr float spinSpeed = 100.0f;  ///< Spin about the own z axis (degrees/s).

    void OnCreate() override;
    void Update() override;
    void OnTriggerEnter(engine::Collider& other) override;

private:
    engine::Task Cut(engine::Collider& other);
};
