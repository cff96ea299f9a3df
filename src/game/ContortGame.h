#pragma once
// The game as the engine runs it, and the one list of everything it registers.

#include "engine/app/GameModule.h"

namespace engine {
class TypeRegistry;
}

/// The hooks the app calls back: the status line and the autoplay bot.
class ContortGame : public engine::GameModule {
public:
    std::string StatusText() const override;
    std::unique_ptr<engine::InputSource> MakeBot(const engine::AppOptions& options) const override;
};

/// Adds the engine's types and then every game folder's to `types`. The game's start-up, every
/// test binary, tool and benchmark register through this one function, so none can miss a type;
/// calling it again changes nothing.
void RegisterContortTypes(engine::TypeRegistry& types);
