#pragma once

#include "engine/async/Task.h"
#include "engine/core/Math.h"
#include "game/state/State.h"
#include "jobs/JobResultHandler.h"

#include <any>
#include <memory>
#include <span>
#include <utility>
#include <vector>

class ThreadAdapter;

namespace Game::State {

/// The state the input states' release leads to; nothing visible happens in it. It carries
/// the texture comparison job: two images compared pixel by pixel in the background, the share
/// of equal pixels handed back on the main thread.
class EndStepState : public State {
public:
    /// An image as colours (r, g, b, a), shared with the job rather than copied.
    using ColorArray = std::shared_ptr<const std::vector<engine::Color>>;

    /// State of `stateMachine`.
    explicit EndStepState(StateMachine& stateMachine);

    /// A new empty scene object with a ThreadAdapter; returns the adapter. Main thread.
    static ThreadAdapter& CreateMainThreadAdapter();
    /// Starts the comparison on the thread pool and returns at once. With a handler a dispatcher
    /// is created, and the handler gets (progress, result) on the main thread. The arrays must
    /// not change until then. Main thread.
    static void DoJobAsync(ColorArray actualTex, ColorArray compareTex, JobResultHandler jobResultHandler);
    /// The work item: unpacks (actualTex, compareTex, dispatcher, handler), compares, and hands
    /// the result to the dispatcher if its object still exists. A failure is handed back as
    /// (0, false) after logging it. Pool thread.
    static void ExecuteJob(std::any state);
    /// Share of the pixels at which the two images are equal (colour difference squared below
    /// 1e-10) and true; (0, false) with a log line when their lengths differ.
    static std::pair<float, bool> CheckIfDone(std::span<const engine::Color> actualTex,
                                              std::span<const engine::Color> compareTex);

    /// A comparison's hand-back; does nothing.
    void OnSetupCompareTextureDone(float progress, bool result);
    /// Finishes at once and does nothing.
    engine::Task GetCameraView();

    /// Runs GetCameraView.
    void Enter() override;
    /// Nothing: no input is handled here.
    void HandleInput() override {}
    /// Nothing.
    void LogicUpdate() override {}
    /// Nothing.
    void Exit() override {}
};

}  // namespace Game::State
