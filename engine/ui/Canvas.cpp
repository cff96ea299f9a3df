#include "engine/ui/Canvas.h"

#include "engine/core/Field.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Screen.h"
#include "engine/ui/Font.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"

#include <algorithm>

namespace engine {

float Canvas::ScaleFactor(int width, int height) const {
    if (scaleMode == CanvasScaleMode::ConstantPixelSize) return 1.0f;
    if (referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f || width <= 0 || height <= 0) return 1.0f;
    return std::min(static_cast<float>(width) / referenceResolution.x, static_cast<float>(height) / referenceResolution.y);
}

float Canvas::scaleFactor() const { return ScaleFactor(Screen::width, Screen::height); }

UIRect Canvas::CanvasRect(int width, int height) const {
    const float s = ScaleFactor(width, height);
    return {0.0f, 0.0f, static_cast<float>(width) / s, static_cast<float>(height) / s};
}

void Canvas::OnEnable() {
    if (Scene* scene = sceneObject().scene()) UISystem::AddCanvas(*scene, *this);
    BakeFonts();
}

void Canvas::BakeFonts() {
    // Baking a size costs about 10 ms: done while the scene loads, not on the frame a page with
    // a new size first shows.
    Font& font = Font::Default();
    if (!font.valid()) return;
    for (const Text* text : GetComponentsInChildren<Text>(true)) {
        if (text->fontSize <= 0) continue;
        // A label inside a nested canvas is drawn at that canvas's scale.
        const Canvas* owner = this;
        for (const Transform* t = &text->transform(); t && &t->sceneObject() != &sceneObject(); t = t->parent()) {
            if (const Canvas* c = t->sceneObject().GetComponent<Canvas>()) {
                owner = c;
                break;
            }
        }
        font.AtlasFor(text->PixelSize(owner->scaleFactor()));
    }
}

void Canvas::Reflect(FieldVisitor& v) {
    v("scaleMode", scaleMode);
    v("referenceResolution", referenceResolution);
    v("sortingOrder", sortingOrder);
}

}  // namespace engine
