#pragma once
// The game application: options, subsystems, the start-up scene and the frame loop.

#include "engine/app/AppOptions.h"
#include "engine/app/FrameLoop.h"

#include <functional>
#include <memory>
#include <string>

namespace engine {

class GameModule;
class Scene;
class TraceFile;
class InputRecorder;
class InputSource;

/// Runs `contort`: windowed or headless, one frame per Tick.
class App {
public:
    /// The app runs `game`, which must outlive it.
    explicit App(const GameModule& game);
    ~App();

    /// Sets up everything for `options`. Returns an exit code to stop with, or 0 to go on.
    int Init(const AppOptions& options);
    /// --dump: prints the template JSON of the tree `options.dump` instantiates to standard
    /// output; 0, or 2 with the error line when the path does not load.
    static int Dump(const AppOptions& options);
    /// Exactly one frame (the desktop loop calls it repeatedly; a browser would once per animation frame).
    void Tick();
    /// Ticks until the frame budget is spent or the window closes; returns the exit code.
    int Run();
    /// Frames run so far.
    int framesRun() const { return framesRun_; }
    bool finished() const;

    Scene& scene() { return *scene_; }
    const AppOptions& options() const { return options_; }

private:
    struct Backends;
    void ReadInput();
    void Render();
    void Shutdown();
    void WriteFailed(const std::string& failure);

    const GameModule& game_;
    AppOptions options_;
    std::unique_ptr<Scene> scene_;
    std::unique_ptr<FrameLoop> loop_;
    std::unique_ptr<TraceFile> trace_;
    std::unique_ptr<InputRecorder> recorder_;
    std::unique_ptr<Backends> backends_;
    int framesRun_ = 0;
    int frameBudget_ = -1;
    bool quit_ = false;
    bool writeFailed_ = false;
};

}  // namespace engine
