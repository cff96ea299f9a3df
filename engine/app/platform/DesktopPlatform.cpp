// The desktop process: the frame loop runs here, SQLite syncs its own file, traces go to files.

#include "engine/app/App.h"
#include "engine/app/Platform.h"

namespace engine::Platform {

bool IsBrowser() { return false; }
void Prepare() {}

int RunFrames(std::unique_ptr<App> app) { return app->Run(); }

void StoreWritten() {}
void TraceLine(const std::string&) {}
void AnalyticsEvent(const nlohmann::json&) {}
void Vibrate(int) {}

}  // namespace engine::Platform
