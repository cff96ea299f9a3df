/*
 * Compares two images on a pool thread and brings the outcome back to the main thread. DoJobAsync
 * packs the images, a dispatcher and the handler into one list; ExecuteJob unpacks it, calls
 * CheckIfDone and posts the handler through the dispatcher. The state's own entry does not start a
 * comparison.
 */
#include "game/state/EndStepState.h"

#include "engine/async/ThreadPool.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "jobs/ThreadAdapter.h"

#include <exception>
#include <stdexcept>
#include <string>

namespace Game::State {

namespace {

// Squared colour distance under which two pixels count as the same (0.00001 squared).
constexpr float kColorEpsilon = 9.9999994e-11f;

// Positions in the job list, shared by DoJobAsync and ExecuteJob. The images come first because
// the size check counts the slots before kDispatcher; kJobSlots is the length of the list.
enum JobSlot : std::size_t { kActualTex, kCompareTex, kDispatcher, kHandler, kJobSlots };

// Alpha counts like the other channels. A single channel off by 1/255 gives about 0.000015 when
// squared, far above the limit, so even one 8-bit step makes the pixels differ.
bool SameColor(engine::Color a, engine::Color b) {
    const engine::Color d = a - b;
    return d.r * d.r + d.g * d.g + d.b * d.b + d.a * d.a < kColorEpsilon;
}

}  // namespace

EndStepState::EndStepState(StateMachine& stateMachine) : State(stateMachine) {}

ThreadAdapter& EndStepState::CreateMainThreadAdapter() {
    return engine::Scene::Current().CreateObject().AddComponent<ThreadAdapter>();
}

void EndStepState::DoJobAsync(ColorArray actualTex, ColorArray compareTex, JobResultHandler jobResultHandler) {
    std::vector<std::any> state(kJobSlots);
    state[kActualTex] = std::move(actualTex);
    state[kCompareTex] = std::move(compareTex);
    // Without a handler both slots stay empty and no scene object is created; the job still runs,
    // but its result goes nowhere.
    if (jobResultHandler) {
        // A handle is stored instead of a reference because the adapter's object can be destroyed
        // while the job is running.
        state[kDispatcher] = CreateMainThreadAdapter().handle();
        state[kHandler] = std::move(jobResultHandler);
    }
    engine::ThreadPool::Queue(&EndStepState::ExecuteJob, std::any(std::move(state)));
}

void EndStepState::ExecuteJob(std::any state) {
    std::vector<std::any>* items = std::any_cast<std::vector<std::any>>(&state);
    if (!items) {
        engine::Log::Error("EndStepState.ExecuteJob: the job state is not a list of two images, a dispatcher and a handler");
        return;
    }
    // Dispatcher and handler are unpacked ahead of the try block so that the catch block can still
    // report through them. The pointer form of any_cast gives null for an empty slot, which leaves
    // the defaults in place.
    ThreadAdapter::Handle dispatcher;
    if (items->size() > kDispatcher) {
        if (const auto* d = std::any_cast<ThreadAdapter::Handle>(&(*items)[kDispatcher])) dispatcher = *d;
    }
    JobResultHandler handler;
    if (items->size() > kHandler) {
        if (const auto* h = std::any_cast<JobResultHandler>(&(*items)[kHandler])) handler = *h;
    }
    try {
        if (items->size() < kDispatcher) {
            throw std::invalid_argument("the job state holds " + std::to_string(items->size()) +
                                        " values, not the two images to compare");
        }
        // The value form of any_cast throws on a wrong type, and the catch block below turns that
        // into a (0, false) result.
        const ColorArray actualTex = std::any_cast<ColorArray>((*items)[kActualTex]);
        const ColorArray compareTex = std::any_cast<ColorArray>((*items)[kCompareTex]);
        if (!actualTex || !compareTex) throw std::invalid_argument("an image to compare is missing");
        const std::pair<float, bool> outcome = CheckIfDone(*actualTex, *compareTex);
        const float progress = outcome.first;
        const bool result = outcome.second;
        if (dispatcher && dispatcher.Exists()) {
            // Captured by value, since the job list is gone once this function returns and the
            // call may run later.
            dispatcher.ExecuteOnUi([handler, progress, result] {
                if (handler) handler(progress, result);
            });
        }
    } catch (const std::exception& e) {
        // Without this hand-back the dispatcher would poll for ever and the requester wait.
        const std::string error = std::string("Comparing textures failed: ") + e.what();
        // With no dispatcher left the error is logged from this thread, so it is not lost.
        if (dispatcher && dispatcher.Exists()) {
            dispatcher.ExecuteOnUi([handler, error] {
                engine::Log::Error(error);
                if (handler) handler(0.0f, false);
            });
        } else {
            engine::Log::Error(error);
        }
    }
}

std::pair<float, bool> EndStepState::CheckIfDone(std::span<const engine::Color> actualTex,
                                                 std::span<const engine::Color> compareTex) {
    if (actualTex.size() != compareTex.size()) {
        // Signed arithmetic, because sizes are unsigned: 4 pixels against 6 logs -2 instead of a
        // huge number.
        const long long difference =
            static_cast<long long>(actualTex.size()) - static_cast<long long>(compareTex.size());
        engine::Log::Info("actualTex.Length != compareTex.Length-->" + std::to_string(difference));
        return {0.0f, false};
    }
    int count = 0;
    // Pixels are compared index by index: 3 equal out of 4 give (0.75, true). The flag says that
    // the comparison took place, not that the images match.
    for (std::size_t i = 0; i < actualTex.size(); ++i) {
        if (SameColor(actualTex[i], compareTex[i])) ++count;
    }
    // Two empty images give 0/0: not a number, but still a comparison that succeeded.
    return {static_cast<float>(count) / static_cast<float>(actualTex.size()), true};
}

void EndStepState::OnSetupCompareTextureDone(float, bool) {}

engine::Task EndStepState::GetCameraView() { co_return; }

void EndStepState::Enter() { GetCameraView(); }

}  // namespace Game::State
