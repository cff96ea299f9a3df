// The real game in its window (OpenGL under whatever display is set, Mesa's software rasteriser
// under Xvfb), uncapped, at each render quality: wall time per frame of the bot's play of the
// first level, and (cpu_ms) the CPU every thread spent on a frame, the rasteriser's included. Run
// with scripts/bench-window.sh, which starts a 720x1280 Xvfb display; without a display these
// benchmarks are skipped.

#include "engine/app/App.h"
#include "engine/app/AppOptions.h"
#include "engine/core/Time.h"

#include "game/Bot.h"
#include "game/ContortGame.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

const ContortGame kGame;

namespace fs = std::filesystem;

/// CPU time of every thread of this process (ms).
double ProcessMilliseconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

constexpr int kWarmUpFrames = 90;  // the level loaded, the run under way, every mesh uploaded

void BM_WindowFrame(benchmark::State& state, const char* quality) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        state.SkipWithError("no display (run scripts/bench-window.sh)");
        return;
    }
    const fs::path data = fs::temp_directory_path() / ("contort-bench-window-" + std::to_string(::getpid()));
    fs::remove_all(data);
    engine::AppOptions options;
    options.dataDir = data.string();
    options.autoplay = true;
    options.quality = quality;
    Bot::results = nullptr;  // stdout carries the benchmark's own report
    auto app = std::make_unique<engine::App>(kGame);
    if (app->Init(options) != 0) {
        state.SkipWithError("the window did not open");
        return;
    }
    for (int i = 0; i < kWarmUpFrames; ++i) {
        engine::Application::targetFrameRate = 0;  // uncapped: as fast as the frame can be drawn
        app->Tick();
    }
    const double cpuBefore = ProcessMilliseconds();
    for (auto _ : state) {
        engine::Application::targetFrameRate = 0;  // a level's start sets its own pace
        app->Tick();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // Every thread's CPU, the rasteriser's included: what the frame costs on a machine whose cores
    // are taken by others, where the wall time mostly measures waiting for them.
    state.counters["cpu_ms"] = (ProcessMilliseconds() - cpuBefore) / static_cast<double>(state.iterations());
    app.reset();
    std::error_code ec;
    fs::remove_all(data, ec);
}
BENCHMARK_CAPTURE(BM_WindowFrame, low, "low")->Iterations(240)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WindowFrame, high, "high")->Iterations(240)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
