// The real game, headless and in-process, playing the first level through its own input script:
// a frame of runner play against a frame of bent play (drift, collision objects, the bend of the
// real contortionist mesh).

#include "bench/GameBench.h"

#include "engine/app/App.h"
#include "engine/app/AppOptions.h"

#include "engine/store/Store.h"

#include "game/Bot.h"
#include "game/ContortGame.h"
#include "game/GameManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>
#include <filesystem>
#include <unistd.h>
#include <memory>
#include <string>

namespace {

const ContortGame kGame;

namespace fs = std::filesystem;

/// The store folder of this process: two benchmark runs at once must not share one. It goes when
/// the process ends.
const fs::path& DataDir() {
    static const struct Dir {
        fs::path path = fs::temp_directory_path() / ("contort-bench-data-" + std::to_string(::getpid()));
        ~Dir() {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    } dir;
    return dir.path;
}

/// The game at frame `warmUp` of the first level's scripted play.
std::unique_ptr<engine::App> GameAt(int warmUp) {
    const fs::path& data = DataDir();
    fs::remove_all(data);
    engine::AppOptions options;
    options.headless = true;
    options.dataDir = data.string();
    options.input = (fs::path(CONTORT_DEFAULT_ASSETS) / "Input/FirstLevel.ndjson").string();
    auto app = std::make_unique<engine::App>(kGame);
    if (app->Init(options) != 0) return nullptr;
    for (int i = 0; i < warmUp; ++i) app->Tick();
    return app;
}

// The script runs the first section from frame 5 and enters the first bent section at frame 257,
// whose 12 units take 143 frames. Each benchmark measures only frames inside its own kind of play:
// before the play moves on, the game is set up again (untimed) at the start of the window.
constexpr int kRunnerFrom = 60, kRunnerFrames = 150;
constexpr int kBentFrom = 262, kBentFrames = 130;

void FramesOfPlay(benchmark::State& state, int from, int frames) {
    auto app = GameAt(from);
    if (!app) {
        state.SkipWithError("the game did not start");
        return;
    }
    int played = 0;
    for (auto _ : state) {
        if (played == frames) {
            state.PauseTiming();
            app.reset();
            app = GameAt(from);
            played = 0;
            state.ResumeTiming();
        }
        app->Tick();
        ++played;
    }
}

void BM_HeadlessFrame(benchmark::State& state) { FramesOfPlay(state, kRunnerFrom, kRunnerFrames); }
BENCHMARK(BM_HeadlessFrame)->Unit(benchmark::kMicrosecond);

void BM_ContortFrame(benchmark::State& state) { FramesOfPlay(state, kBentFrom, kBentFrames); }
BENCHMARK(BM_ContortFrame)->Unit(benchmark::kMicrosecond);

/// CPU time of this thread (ms).
double ThreadMilliseconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Every frame of one shipped level played by the bot, its load and its end page included: the
// median, the 99th percentile and the worst frame's CPU time. A phone's CPU may be 3 to 4 times
// slower, so a hitch here is a dropped frame there. The bot's own turns (where a person would
// be thinking) are taken out of each frame and shown apart as bot_worst_ms.
void BM_LevelFrames(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    std::vector<double> frames;
    double botWorst = 0.0;
    // The game's share of one frame: its thread's CPU without the bot's turn.
    auto tick = [&](engine::App& app) {
        const double before = ThreadMilliseconds(), thought = Bot::thinkingMs;
        app.Tick();
        const double bot = Bot::thinkingMs - thought;
        botWorst = std::max(botWorst, bot);
        frames.push_back(ThreadMilliseconds() - before - bot);
    };
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path& data = DataDir();
        fs::remove_all(data);
        {
            engine::Store store(data);
            store.SetInt("levelNumber", level);
            store.SetInt("tutorialWasDisplayed", 1);
        }
        engine::AppOptions options;
        options.headless = true;
        options.dataDir = data.string();
        options.autoplay = true;
        Bot::results = nullptr;  // stdout carries the benchmark's own report
        auto app = std::make_unique<engine::App>(kGame);
        // Start-up (the scene, the shared assets) is not a frame; the first level's load is.
        if (app->Init(options) != 0) {
            state.SkipWithError("the game did not start");
            return;
        }
        state.ResumeTiming();
        tick(*app);
        GameManager* gm = GameManager::Instance();
        const int run = gm ? gm->LevelRun() : 0;
        // Until the bot's press on the end page has started the next (or the same) level.
        for (int f = 0; f < 4000 && gm && gm->LevelRun() == run; ++f) tick(*app);
        state.PauseTiming();
        app.reset();
        state.ResumeTiming();
    }
    if (frames.empty()) return;
    // Which frame it was tells a load (0), the next level's start (the last) and play apart.
    const auto worst = std::max_element(frames.begin(), frames.end());
    state.counters["worst_frame"] = static_cast<double>(worst - frames.begin());
    if (std::getenv("CONTORT_BENCH_FRAMES")) {
        // The slowest frames of the level, for finding what a hitch is.
        std::vector<std::size_t> order(frames.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return frames[a] > frames[b]; });
        for (std::size_t i = 0; i < std::min<std::size_t>(5, order.size()); ++i)
            std::fprintf(stderr, "  level %d frame %zu: %.2f ms\n", level, order[i], frames[order[i]]);
    }
    std::sort(frames.begin(), frames.end());
    state.counters["median_ms"] = frames[frames.size() / 2];
    state.counters["p99_ms"] = frames[std::min(frames.size() - 1, frames.size() * 99 / 100)];
    state.counters["worst_ms"] = frames.back();
    state.counters["frames"] = static_cast<double>(frames.size());
    state.counters["bot_worst_ms"] = botWorst;
}

/// How many levels the shipped list has, as the game reads it at start-up (0 when it does not start).
int ShippedLevelCount() {
    const fs::path& data = DataDir();
    fs::remove_all(data);
    engine::AppOptions options;
    options.headless = true;
    options.dataDir = data.string();
    auto app = std::make_unique<engine::App>(kGame);
    if (app->Init(options) != 0) return 0;
    const GameManager* gm = GameManager::Instance();
    return gm ? static_cast<int>(gm->levels.size()) : 0;
}

}  // namespace

void RegisterLevelFrames() {
    // One benchmark per place in the list, however long the list has grown; a game that does not
    // start still gets one, which reports why.
    const int levels = std::max(ShippedLevelCount(), 1);
    benchmark::RegisterBenchmark("BM_LevelFrames", BM_LevelFrames)
        ->DenseRange(0, levels - 1)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
}
