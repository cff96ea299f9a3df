#pragma once
// Runner play: a floating joystick steers the running player sideways.

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "game/state/State.h"

namespace engine {
class RectTransform;
}

namespace Game::State {

/// Input state of runner levels and run sections.
class RunnerState : public State {
public:
    explicit RunnerState(StateMachine& machine) : State(machine), range(5.0f) {}

    engine::Vector2 direction{0.0f};             ///< Unit vector from the joystick base to the knob, or zero.
    bool startRunning = false;                   ///< While true the forward input is 1.
    engine::Ref<engine::RectTransform> center;   ///< Joystick base image.
    engine::Ref<engine::RectTransform> knob;     ///< Joystick knob image.
    float range;                                 ///< Knob travel limit, in base widths.
    /// Sideways speed at full steer, as a share of the running speed.
    static constexpr float kSteerShare = 0.5f;

    void Enter() override;
    void LogicUpdate() override;
    void Exit() override;
    void Reset();
    void ShowHide(bool state);
    void OnRelease();
};

}  // namespace Game::State
