#pragma once
// Game time, advanced by the frame loop.

namespace engine {

/// The clock every component reads.
struct Time {
    static inline float deltaTime = 1.0f / 30.0f;    ///< Duration of the current frame (s); the fixed step inside FixedUpdate.
    static inline float time = 0.0f;                 ///< Game time at the start of this frame (s).
    static inline int frameCount = 0;                ///< Frames started so far.
    static constexpr float fixedDeltaTime = 0.02f;   ///< Physics step (s).
    static inline float unscaledDeltaTime = 1.0f / 30.0f;  ///< Frame duration before capping (s).

    /// Back to the start of a run.
    static void Reset() {
        deltaTime = 1.0f / 30.0f;
        time = 0.0f;
        frameCount = 0;
        unscaledDeltaTime = deltaTime;
    }
};

/// Settings the game asks of the application.
struct Application {
    static inline int targetFrameRate = 60;  ///< Frames per second the window loop paces to.
};

}  // namespace engine
