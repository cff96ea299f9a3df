#pragma once
// Where a frame's input comes from when no person plays: the input script or the bot.

namespace engine {

/// Feeds the input of one frame; the frame loop calls it between Input::BeginFrame and Input::EndFeed.
class InputSource {
public:
    virtual ~InputSource() = default;
    /// Feeds everything due at frame `frame` (Time::frameCount, 0 for the first frame).
    virtual void Apply(int frame) = 0;
};

}  // namespace engine
