#include "engine/app/App.h"

#include "engine/analytics/Analytics.h"
#include "engine/app/GameModule.h"
#include "engine/app/Platform.h"
#include "engine/app/TraceFile.h"
#include "engine/input/InputRecorder.h"
#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/audio/AudioOutput.h"
#include "engine/input/Input.h"
#include "engine/input/InputScript.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/ui/Font.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/WorldText.h"
#include "engine/render/DebugOverlay.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/render/Window.h"
#include "engine/store/Store.h"
#include "engine/assets/TemplateDump.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>

namespace engine {

/// What the chosen backends need to keep between frames.
struct App::Backends {
    Window window;  ///< Open only in the windowed run.
    std::unique_ptr<InputSource> source;  ///< The input script or the bot, when one plays.
    float lastFrameSeconds = 1.0f / 30.0f;
};

App::App(const GameModule& game) : game_(game) {}

App::~App() { Shutdown(); }

int App::Dump(const AppOptions& options) {
    Resources::SetRoot(options.assets.empty() ? Resources::DefaultRoot() : options.assets);
    std::string error;
    const SceneObject* root = Resources::LoadTemplate(options.dump, error);
    if (!root) {
        std::cerr << "contort: --dump: " << (error.empty() ? "no template at \"" + options.dump + "\"" : error) << "\n";
        return 2;
    }
    std::cout << TemplateDump::ToJson(*root).dump(1) << "\n";
    return 0;
}

int App::Init(const AppOptions& options) {
    options_ = options;
    Platform::Prepare();
    // Without a display the video system falls through to drivers that fail later, behind
    // messages about other things; say what is missing before anything starts.
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    if (!options.headless && !Platform::IsBrowser() && !set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER")) {
        std::cerr << "contort: cannot open the window: there is no display (DISPLAY is not set); use --headless\n";
        return 1;
    }
    Time::Reset();
    Random::InitState(options.seed);
    Application::targetFrameRate = 60;
    // An input script counts frames of 1/30 s, as the headless run does; played in a window it
    // keeps that step (paced to real time), so it does there what it does headless.
    if (!options.input.empty() && !options.headless) Application::targetFrameRate = 30;

    Resources::SetRoot(options.assets.empty() ? Resources::DefaultRoot() : options.assets);

    if (!options.trace.empty()) {
        std::string error;
        trace_ = std::make_unique<TraceFile>(options.trace, error);
        if (!error.empty()) {
            std::cerr << "contort: " << error << "\n";
            return 2;
        }
    } else if (Platform::IsBrowser()) {
        // The page sees every event (it buzzes on a fall), whether or not a trace was asked for.
        Trace::SetSink([](const nlohmann::json& e) {
            Platform::TraceLine(e.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        });
    }

    std::string dataDir = options.dataDir.empty() ? AppOptions::DefaultDataDir() : options.dataDir;
    auto warn = [](const std::string& message) { Log::Error(message); };
    Store::Open(dataDir, warn).SetWriteObserver([](const std::string& key, int value) {
        Platform::StoreWritten();
        Trace::Store(key, value);
    });
    Analytics::Open(dataDir, warn).SetObserver([](const nlohmann::json& event) {
        nlohmann::json e = event;
        Platform::AnalyticsEvent(event);
        e["type"] = "analytics";
        Trace::Write(e);
    });

    // Phones' browsers get the cheap frame; the window reads this when it opens.
    const std::string quality = options.quality.empty() ? (Platform::IsBrowser() ? "low" : "high") : options.quality;
    RenderSettings::SetQuality(quality == "low" ? RenderQuality::Low : RenderQuality::High);

    backends_ = std::make_unique<Backends>();
    Input::Reset();
    if (!options.input.empty()) {
        std::string error;
        auto script = InputScript::Load(options.input, error);
        if (!script) {
            std::cerr << "contort: " << error << "\n";
            return 2;
        }
        script->SetClicker(&UISystem::ClickByPath);
        backends_->source = std::move(script);
    } else if (options.autoplay) {
        backends_->source = game_.MakeBot(options);
        if (!backends_->source) {
            std::cerr << "contort: --autoplay: this build has no bot\n";
            return 2;
        }
    }
    if (!options.record.empty()) {
        std::string error;
        recorder_ = std::make_unique<InputRecorder>(options.record, error);
        if (!error.empty()) {
            recorder_.reset();
            std::cerr << "contort: " << error << "\n";
            return 2;
        }
    }
    if (options.headless) {
        RenderSystem::UseNullBackend();
        AudioOutput::Open(AudioOutputKind::Silent);
    } else {
        Window::Options w;
        w.assetsRoot = Resources::root();
        std::string error;
        if (!backends_->window.Open(w, error)) {
            std::cerr << "contort: cannot open the window: " << error << " (use --headless where there is no display)\n";
            return 1;
        }
        AudioOutput::Open(AudioOutputKind::Sdl);
        DebugOverlay::SetInfo([&game = game_] { return game.StatusText(); });
    }
    scene_ = std::make_unique<Scene>();
    scene_->SetSceneLoader([](Scene& scene, const std::string& path) { return Resources::LoadSceneInto(scene, path); });
    loop_ = std::make_unique<FrameLoop>(*scene_);
    loop_->readInput = [this] { ReadInput(); };
    loop_->render = [this] { Render(); };

    frameBudget_ = options.frames > 0 ? options.frames : (options.headless ? 1800 : -1);

    if (!Resources::LoadSceneInto(*scene_, options.scene)) {
        std::cerr << "contort: the scene \"" << options.scene << "\" could not be loaded\n";
        return 1;
    }
    // The collision world's pools cost milliseconds to set up: at start-up, not on the frame
    // the first level's colliders appear.
    scene_->Get<PhysicsWorld>();
    // So is the font at the world labels' size (about 6 ms to bake), which levels create as
    // they start.
    if (Font::Default().valid()) Font::Default().AtlasFor(WorldText::kDefaultPixelSize);
    return 0;
}

bool App::finished() const { return quit_ || (frameBudget_ > 0 && framesRun_ >= frameBudget_); }

void App::ReadInput() {
    Input::BeginFrame();
    if (backends_->window.isOpen()) {
        // While a script or the bot plays, the window's own mouse, touches and focus changes do
        // not reach the game: the run stays the one the source plays.
        const bool ownInput = !backends_->source;
        bool open = backends_->window.PollEvents([ownInput](const SDL_Event& e) {
            if (ownInput) Input::FeedSdlEvent(e, Screen::width, Screen::height);
        });
        if (!open) quit_ = true;
    }
    if (backends_->source) backends_->source->Apply(Time::frameCount);
    Input::EndFeed();
    UISystem::Update(*scene_);
}

void App::Render() {
    UIDrawList ui = UISystem::BuildDrawList(*scene_, Screen::width, Screen::height);
    RenderSystem::Render(*scene_, &ui);
}

void App::Tick() {
    float dt = 1.0f / 30.0f;
    float real = -1.0f;
    if (backends_->window.isOpen()) {
        // Measured, but never more than 0.1 s, so a stall does not throw the player through a floor.
        float measured = backends_->window.PaceFrame();
        if (framesRun_ == 0 || measured <= 0.0f) measured = 1.0f / static_cast<float>(std::max(1, Application::targetFrameRate));
        if (options_.input.empty()) dt = std::min(measured, 0.1f);
        real = measured;  // what the overlay shows: the clock, not the step the game was given
    }
    loop_->Tick(dt, real);
    if (backends_->window.isOpen()) backends_->window.Swap();
    ++framesRun_;
    if (trace_) trace_->Flush();
    if (recorder_) recorder_->Flush();
    // A run whose trace or record is lost is worth nothing to whoever asked for it: stop now.
    if (trace_ && !trace_->failure().empty()) WriteFailed(trace_->failure());
    if (recorder_ && !recorder_->failure().empty()) WriteFailed(recorder_->failure());
}

void App::WriteFailed(const std::string& failure) {
    if (!writeFailed_) std::cerr << "contort: " << failure << "\n";
    writeFailed_ = true;
    quit_ = true;
}

int App::Run() {
    // The frames' own wall time, from the end of the first (start-up is in that one) to the end
    // of the last: what a frame costs, start-up left out, as the page measures it too.
    using Clock = std::chrono::steady_clock;
    Clock::time_point afterFirst{};
    while (!finished()) {
        Tick();
        if (framesRun_ == 1) afterFirst = Clock::now();
    }
    const double framesMs = framesRun_ > 1 ? std::chrono::duration<double, std::milli>(Clock::now() - afterFirst).count() : 0.0;
    if (recorder_) {
        recorder_->Finish();
        if (!recorder_->failure().empty()) WriteFailed(recorder_->failure());
    }
    if (writeFailed_) return 1;
    if (!options_.screenshot.empty()) {
        std::string error;
        if (!backends_->window.SaveScreenshot(options_.screenshot, error)) {
            std::cerr << "contort: " << error << "\n";
            return 1;
        }
    }
    if (const std::string status = game_.StatusText(); !status.empty()) std::cout << status << "\n";
    std::cout << "contort: ran " << framesRun_ << " frames (" << Time::time << " s of game time; " << framesMs
              << " ms of wall time after the first)\n";
    return 0;
}

void App::Shutdown() {
    // Level objects go first, while the store, analytics and trace are still open.
    scene_.reset();
    loop_.reset();
    if (backends_) backends_->window.Close();
    // The overlay's line comes from the game, which may not outlive this app.
    DebugOverlay::SetInfo(nullptr);
    AudioOutput::Close();
    Store::Close();
    Analytics::Close();
    trace_.reset();
    recorder_.reset();
    Resources::Clear();
    if (Platform::IsBrowser() && !trace_) Trace::SetSink(nullptr);
}

}  // namespace engine
