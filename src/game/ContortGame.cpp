/*
 * Hooks the game into the engine app: it answers the status query from GameManager, builds the
 * autoplay bot from the command options, and fills the type registry. A folder with new types
 * needs its register call added to the list at the end.
 */
#include "game/ContortGame.h"

#include "components/ComponentTypes.h"
#include "curves/CurveTypes.h"
#include "engine/app/AppOptions.h"
#include "engine/app/EngineTypes.h"
#include "engine/core/TypeRegistry.h"
#include "game/Bot.h"
#include "game/GameManager.h"
#include "game/GameTypes.h"
#include "game/HumanHand.h"
#include "items/ItemTypes.h"
#include "jobs/JobTypes.h"
#include "paint/PaintTypes.h"
#include "player/PlayerTypes.h"
#include "sections/SectionTypes.h"
#include "ui/HudTypes.h"

#include <optional>

std::string ContortGame::StatusText() const { return GameManager::StatusLine(); }

// Without the human option the pace stays empty and Bot plays perfectly; with it, the three delays
// are converted from milliseconds to frames first. The seed is passed either way.
std::unique_ptr<engine::InputSource> ContortGame::MakeBot(const engine::AppOptions& options) const {
    std::optional<HumanHand::Pace> human;
    if (options.human)
        human = HumanHand::Pace{HumanHand::FramesOf(options.reactionMs), HumanHand::FramesOf(options.decideMs),
                                HumanHand::FramesOf(options.pressMs)};
    return std::make_unique<Bot>(human, options.seed);
}

void RegisterContortTypes(engine::TypeRegistry& types) {
    engine::RegisterEngineTypes(types);
    RegisterComponentTypes(types);
    RegisterJobTypes(types);
    RegisterCurveTypes(types);
    RegisterPlayerTypes(types);
    RegisterItemTypes(types);
    RegisterSectionTypes(types);
    RegisterHudTypes(types);
    RegisterPaintTypes(types);
    RegisterGameTypes(types);
}
