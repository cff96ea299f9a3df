// contort: the game. Parses the command line, builds the app and runs it.

#include "engine/app/App.h"
#include "engine/app/AppOptions.h"
#include "engine/app/Platform.h"
#include "engine/assets/Resources.h"
#include "engine/core/TypeRegistry.h"
#include "game/ContortGame.h"
#include "game/GameManager.h"
#include "game/LevelList.h"
#include "validate/LevelValidator.h"

#include <iostream>
#include <memory>

namespace {

// --level: the list's length is known only from the level data, so the range is checked here.
int ChooseStartLevel(const engine::AppOptions& options) {
    engine::Resources::SetRoot(options.assets.empty() ? engine::Resources::DefaultRoot() : options.assets);
    std::vector<int> levels;
    std::string error;
    if (!LevelList::Read(options.scene, levels, error)) {
        std::cerr << "contort: --level: " << error << "\n";
        return 2;
    }
    if (options.level > static_cast<int>(levels.size())) {
        std::cerr << "contort: --level " << options.level << ": the level list of " << options.scene << " has "
                  << levels.size() << " level" << (levels.size() == 1 ? "" : "s") << " (1.." << levels.size() << ")\n";
        return 2;
    }
    GameManager::startLevelNumber = options.level - 1;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    RegisterContortTypes(engine::TypeRegistry::Shared());
    engine::AppOptions options;
    if (auto exit = engine::AppOptions::Parse(argc, argv, options)) return *exit;
    if (options.validate) return LevelValidator::Main(options.assets.empty() ? engine::Resources::DefaultRoot() : options.assets);
    if (!options.dump.empty()) return engine::App::Dump(options);
    if (options.level > 0)
        if (int code = ChooseStartLevel(options); code != 0) return code;
    // The game outlives main: in the browser the page's frames run the app after main returns.
    static const ContortGame game;
    auto app = std::make_unique<engine::App>(game);
    if (int code = app->Init(options); code != 0) return code;
    return engine::Platform::RunFrames(std::move(app));
}
