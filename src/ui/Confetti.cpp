/*
 * Runs the confetti as a coroutine: FireConfetti switches the effect object on, waits, then
 * switches it off again, with confettiActive true for that span.
 */
#include "ui/Confetti.h"

#include "engine/core/Field.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Trace.h"

void Confetti::OnStart() {
    if (confetti) confetti->SetActive(false);
}

engine::Routine Confetti::FireConfetti(float delay, OnFireCnfettiCompletedDelegate onFireCnfettiCompleted) {
    confettiActive = true;
    if (confetti) confetti->SetActive(true);
    engine::Trace::Hud("confetti", true);
    co_await engine::WaitSeconds{delay};
    if (confetti) confetti->SetActive(false);
    engine::Trace::Hud("confetti", false);
    confettiActive = false;
    // Called last, so confettiActiveNow() already reads false inside the callback.
    if (onFireCnfettiCompleted) onFireCnfettiCompleted();
}

void Confetti::Reflect(engine::FieldVisitor& v) { v("confetti", confetti); }
