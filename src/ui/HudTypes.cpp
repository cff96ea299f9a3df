/*
 * Registers the overlay, its widgets and the sound manager by name; each string repeats its class
 * name, so a renamed class needs its string looked at too.
 */
#include "ui/HudTypes.h"

#include "engine/core/TypeRegistry.h"
#include "ui/BalanceMeter.h"
#include "ui/Confetti.h"
#include "ui/HUD.h"
#include "ui/ProgressBar.h"
#include "ui/SoundManager.h"
#include "ui/UISpritesAnimation.h"

void RegisterHudTypes(engine::TypeRegistry& types) {
    types.Component<BalanceMeter>("BalanceMeter");
    types.Component<Confetti>("Confetti");
    types.Component<HUD>("HUD");
    types.Component<ProgressBar>("ProgressBar");
    types.Component<SoundManager>("SoundManager");
    types.Component<UISpritesAnimation>("UISpritesAnimation");
}
