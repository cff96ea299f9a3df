// contort: the game. Parses the command line, builds the app and runs it.

#include "engine/app/App.h"
#include "engine/app/AppOptions.h"
#include "engine/app/Platform.h"

int main(int argc, char** argv) {
    engine::AppOptions options;
    if (auto exit = engine::AppOptions::Parse(argc, argv, options)) return *exit;
    if (!options.dump.empty()) return engine::App::Dump(options);
    engine::App app;
    if (int code = app.Init(options); code != 0) return code;
    return engine::Platform::RunFrames(app);
}
