// The browser page: the page's animation frames drive App::Tick, the store's folder is backed
// by IndexedDB, and traces and analytics land in `window.contort` for the page and its tests.

#include "engine/app/App.h"
#include "engine/app/Platform.h"
#include "engine/async/ThreadPool.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <iostream>
#include <nlohmann/json.hpp>

namespace engine::Platform {
namespace {

App* running = nullptr;
int pacedRate = -1;

// Headless frames run back to back, as the desktop's headless loop runs them, for this long
// before the page gets its turn (its timers, messages and DevTools).
constexpr double kHeadlessSliceMs = 12.0;

void Frame(void* arg) {
    auto* app = static_cast<App*>(arg);
    const bool headless = app->options().headless;
    if (headless) {
        // As on the desktop: nothing drawn, a fixed step, and frames as fast as they come.
        if (pacedRate != 0) emscripten_set_main_loop_timing(EM_TIMING_SETIMMEDIATE, 0);
        pacedRate = 0;
    } else if (Application::targetFrameRate != pacedRate) {
        // The game asks for 30 frames a second: every second animation frame of a 60 Hz display.
        pacedRate = Application::targetFrameRate;
        const int every = pacedRate > 0 && pacedRate < 60 ? (60 + pacedRate / 2) / pacedRate : 1;
        emscripten_set_main_loop_timing(EM_TIMING_RAF, every);
    }
    if (EM_ASM_INT({ return Module.contortPaused ? 1 : 0; })) return;
    const double sliceStart = emscripten_get_now();
    do {
        const double start = emscripten_get_now();
        app->Tick();
        const double ms = emscripten_get_now() - start;
        EM_ASM({ if (Module.contortFrame) Module.contortFrame($0, $1); }, Time::frameCount, ms);
    } while (headless && !app->finished() && emscripten_get_now() - sliceStart < kHeadlessSliceMs);
    if (app->finished()) {
        emscripten_cancel_main_loop();
        EM_ASM({ if (Module.contortFinished) Module.contortFinished(); });
    }
}

}  // namespace

bool IsBrowser() { return true; }

void Prepare() {
    // A build without threads: background work runs on the main thread after the updates.
    ThreadPool::SetThreadless(true);
}

int RunFrames(std::unique_ptr<App> app) {
    // The page's frames own the app from here on; main returns and the runtime stays. (Main is
    // not unwound by a thrown JavaScript exception: WebAssembly's own exception handling runs
    // C++ cleanups for those too, which would end the app before its first frame.)
    running = app.release();
    emscripten_set_main_loop_arg(Frame, running, 0, 0);
    return 0;
}

void StoreWritten() {
    EM_ASM({ if (Module.contortSyncStore) Module.contortSyncStore(); });
}

void TraceLine(const std::string& line) {
    EM_ASM({ if (Module.contortTrace) Module.contortTrace(UTF8ToString($0)); }, line.c_str());
}

void AnalyticsEvent(const nlohmann::json& event) {
    const std::string text = event.dump();
    EM_ASM({ if (Module.contortEvent) Module.contortEvent(UTF8ToString($0)); }, text.c_str());
}

void Vibrate(int milliseconds) {
    EM_ASM({ if (navigator.vibrate) { try { navigator.vibrate($0); } catch (e) {} } }, milliseconds);
}

}  // namespace engine::Platform

/// For the page and its tests: world position of the first active object tagged `tag`, as a
/// JSON array, or "null" when there is none.
extern "C" EMSCRIPTEN_KEEPALIVE const char* contort_tagged_position(const char* tag) {
    static std::string text;
    text = "null";
    if (engine::Platform::running && tag) {
        if (engine::SceneObject* o = engine::Platform::running->scene().FindWithTag(tag)) {
            const auto p = o->transform().position();
            text = "[" + std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z) + "]";
        }
    }
    return text.c_str();
}
