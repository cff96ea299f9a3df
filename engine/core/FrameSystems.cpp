/*
 * Keeps one list of steps per frame phase and runs a phase's list in the order its steps were
 * added.
 */
#include "engine/core/FrameSystems.h"

#include <array>

namespace engine {
namespace {
std::array<std::vector<FrameSystems::Step>, 3>& Steps() {
    // Built on first use, so Add also works during static initialization.
    static std::array<std::vector<FrameSystems::Step>, 3> steps;
    return steps;
}
}  // namespace

void FrameSystems::Add(FramePhase phase, Step step) { Steps()[static_cast<int>(phase)].push_back(std::move(step)); }

void FrameSystems::Run(FramePhase phase, Scene& scene) {
    for (auto& step : Steps()[static_cast<int>(phase)]) step(scene);
}

}  // namespace engine
