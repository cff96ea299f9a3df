#pragma once
// What a game hands the engine's app: the hooks the app calls back into the game.

#include "engine/input/InputSource.h"

#include <memory>
#include <string>

namespace engine {

struct AppOptions;

/// The game as the app runs it. Its types are registered before the app starts.
class GameModule {
public:
    virtual ~GameModule() = default;
    /// A line for the debug overlay and the closing summary of a run; "" shows nothing.
    virtual std::string StatusText() const { return {}; }
    /// The bot that plays under --autoplay, as `options` ask; null when the game has none.
    virtual std::unique_ptr<InputSource> MakeBot(const AppOptions& options) const { return nullptr; }
};

}  // namespace engine
