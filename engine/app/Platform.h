#pragma once
// What differs between the desktop and the browser, chosen at build time: the build compiles
// exactly one of engine/app/platform/*Platform.cpp.

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>

namespace engine {

class App;

/// The host the game runs on: a desktop process or a browser page.
namespace Platform {

/// True in the browser build: no threads, no blocking waits, the page drives the frames.
bool IsBrowser();
/// Before the app starts: puts the background work where this platform can run it.
void Prepare();
/// Runs `app` frame by frame until it finishes and ends it (desktop), or hands it and its frames
/// to the page's animation callback and returns at once, `app` living on (browser). Returns the
/// exit code.
int RunFrames(std::unique_ptr<App> app);
/// The store has just written a value: makes it durable where the file system needs telling.
void StoreWritten();
/// Shows one trace line (the JSON text) where the host shows them; the file gets it as well.
void TraceLine(const std::string& line);
/// Shows one analytics event where the host shows them.
void AnalyticsEvent(const nlohmann::json& event);
/// A short buzz on a hit or a fall, where the device has one.
void Vibrate(int milliseconds);

}  // namespace Platform
}  // namespace engine
