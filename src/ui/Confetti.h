#pragma once
// Switches a confetti effect on for a while, then reports completion.

#include "engine/async/Routine.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

#include <functional>

/// The confetti effect; its routine is run by whoever fires it.
class Confetti : public engine::Component {
public:
    using OnFireCnfettiCompletedDelegate = std::function<void()>;

    engine::Ref<engine::SceneObject> confetti;  ///< The effect object, active only while it fires.

    /// Fires for `delay` seconds of game time, then calls `onFireCnfettiCompleted`.
    engine::Routine FireConfetti(float delay, OnFireCnfettiCompletedDelegate onFireCnfettiCompleted);
    bool confettiActiveNow() const { return confettiActive; }

    void OnStart() override;
    void Reflect(engine::FieldVisitor& v) override;

private:
    bool confettiActive = false;
};
