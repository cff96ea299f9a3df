/*
 * Registers the UI component classes, each under a string equal to its class name.
 */
#include "engine/ui/UITypes.h"

#include "engine/core/TypeRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/WorldText.h"

namespace engine {

// A new UI component needs its own line here, and its header above, to be registered with the
// others.
void RegisterUITypes(TypeRegistry& types) {
    types.Component<Button>("Button");
    types.Component<Canvas>("Canvas");
    types.Component<Image>("Image");
    types.Component<RectTransform>("RectTransform");
    types.Component<Slider>("Slider");
    types.Component<Text>("Text");
    types.Component<WorldText>("WorldText");
}

}  // namespace engine
