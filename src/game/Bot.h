#pragma once
// The autoplay bot: plays with one finger the way a player would, for --autoplay.

#include "engine/core/Math.h"
#include "engine/input/InputSource.h"
#include "game/HideNSeekPilot.h"

/// Holds a finger down and steers the runner into the free lane ahead, keeps the bent
/// sections' balance, and presses the end pages' buttons.
class Bot : public engine::InputSource {
public:
    void Apply(int frame) override;

private:
    void Release();
    void Hold(engine::Vector2 position);
    /// Sideways target for the runner: the free lane nearest to it, looking `ahead` units on.
    float ChooseLane(engine::Vector3 from, float ahead) const;

    bool down_ = false;
    engine::Vector2 finger_{360.0f, 300.0f};
    float lane_ = 0.0f;
    int pageFrames_ = 0;
    bool bentPlay_ = false;  ///< The last frame was bent play.
    HideNSeekPilot hideNSeek_;
};
