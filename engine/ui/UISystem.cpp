/*
 * Turns the scene's canvases into button presses, slider fills and a draw list. WalkCanvases lays
 * out the tree anew on each call, and hit testing and drawing both go through it, so they see the
 * same rectangles in the same order. Between calls the scene's UISystem keeps just the canvases
 * added so far and the button being pressed; Canvases filters and sorts the former at each use.
 */
#include "engine/ui/UISystem.h"

#include "engine/input/Input.h"
#include "engine/render/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace engine {

namespace {

// Visits every active object of each canvas in draw order with its rectangle (canvas units)
// and the canvas scale.
template <class F>
void WalkCanvases(Scene& scene, int width, int height, F&& visit) {
    for (Canvas* canvas : UISystem::Canvases(scene)) {
        // The lambda takes itself as an argument in order to recurse. A parent is visited before
        // its children, and an inactive object ends its whole branch.
        auto walk = [&](auto& self, SceneObject& o, const UIRect& parent, float scale) -> void {
            if (!o.activeInHierarchy()) return;
            UIRect r = parent;
            if (const Canvas* c = o.GetComponent<Canvas>()) {
                // A canvas (even one inside another) always covers the whole screen.
                scale = c->ScaleFactor(width, height);
                r = c->CanvasRect(width, height);
            } else if (const RectTransform* rt = o.GetComponent<RectTransform>()) {
                r = rt->Layout(parent);
            }
            visit(o, r, scale);
            for (std::size_t i = 0; i < o.children().size(); ++i) self(self, *o.children()[i], r, scale);
        };
        // The empty rectangle and the scale of 1 are placeholders: the root object holds a Canvas,
        // which replaces both.
        walk(walk, canvas->sceneObject(), UIRect{}, 1.0f);
    }
}

bool Hittable(const SceneObject& o) {
    for (auto& c : o.components()) {
        if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->isActiveAndEnabled() && g->raycastTarget) return true;
        if (auto* b = dynamic_cast<Button*>(c.get()); b && b->isActiveAndEnabled()) return true;
    }
    return false;
}

}  // namespace

void UISystem::AddCanvas(Scene& scene, Canvas& canvas) {
    UISystem& self = scene.Get<UISystem>();
    for (auto& c : self.canvases_)
        if (c.get() == &canvas) return;
    self.canvases_.emplace_back(canvas);
}

std::vector<Canvas*> UISystem::Canvases(Scene& scene) {
    auto& all = scene.Get<UISystem>().canvases_;
    // Refs that have become null go first, as the loop below uses each one without a test.
    std::erase_if(all, [](const Ref<Canvas>& c) { return !c; });
    std::vector<Canvas*> out;
    for (auto& ref : all) {
        Canvas* c = ref.get();
        if (!c->isActiveAndEnabled()) continue;
        bool nested = false;
        // The walk of an outer canvas already reaches a nested one, so listing it too would draw
        // it twice. Under a disabled outer canvas it counts as a root.
        for (SceneObject* p = c->sceneObject().parent(); p && !nested; p = p->parent())
            if (Canvas* outer = p->GetComponent<Canvas>(); outer && outer->isActiveAndEnabled()) nested = true;
        if (!nested) out.push_back(c);
    }
    // Stable, so canvases with the same sortingOrder keep the order in which they were added.
    std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return out;
}

bool UISystem::ClickByPath(Scene& scene, const std::string& path) { return Button::ClickByPath(scene, path); }

Button* UISystem::ButtonAt(Scene& scene, Vector2 point) { return ButtonAt(scene, point, Screen::width, Screen::height); }

Button* UISystem::ButtonAt(Scene& scene, Vector2 point, int width, int height) {
    SceneObject* top = nullptr;
    WalkCanvases(scene, width, height, [&](SceneObject& o, const UIRect& r, float scale) {
        if (o.GetComponent<RectTransform>() && r.Scaled(scale).Contains(point) && Hittable(o)) top = &o;
    });
    // A label inside a button can be the object hit, and the climb then hands the press to the
    // button. It ends at the nearest canvas, after looking for a button on that object too.
    for (SceneObject* o = top; o; o = o->parent()) {
        for (Button* b : o->GetComponents<Button>())
            if (b->isActiveAndEnabled()) return b->interactable ? b : nullptr;
        if (o->GetComponent<Canvas>()) break;
    }
    return nullptr;
}

void UISystem::Update(Scene& scene) {
    UISystem& self = scene.Get<UISystem>();
    for (Canvas* canvas : Canvases(scene))
        for (Slider* s : canvas->sceneObject().GetComponentsInChildren<Slider>())
            if (s->isActiveAndEnabled()) s->UpdateFill();

    const Vector2 p = Input::pointerPosition();
    if (Input::GetPointerButtonDown(0)) {
        if (self.pressed_) self.pressed_->pressed_ = false;
        self.pressed_ = Ref<Button>(ButtonAt(scene, p));
    }
    if (!self.pressed_) {
        self.pressed_.reset();
        return;
    }
    Button& pressed = *self.pressed_;
    // Tested on each update: dragging off the button shows it released, and dragging back while
    // still holding shows it pressed again.
    const bool over = ButtonAt(scene, p) == &pressed;
    pressed.pressed_ = Input::GetPointerButton(0) && over;
    if (Input::GetPointerButtonUp(0) || !Input::GetPointerButton(0)) {
        pressed.pressed_ = false;
        // The press is cleared before Click, so nothing here touches the button or the press state
        // once Click has run.
        self.pressed_.reset();
        // A press dragged off the button and released elsewhere does not click.
        if (Input::GetPointerButtonUp(0) && over) pressed.Click();
    }
}

UIDrawList UISystem::BuildDrawList(Scene& scene, int width, int height) {
    UIDrawList list;
    list.screenWidth = width;
    list.screenHeight = height;

    // Tints are collected before the walk so that a graphic finds its button's tint whatever the
    // order in which the two are visited. Other graphics get Color(1.0f), a neutral factor.
    std::unordered_map<const Graphic*, Color> tints;
    for (Canvas* canvas : Canvases(scene))
        for (Button* b : canvas->sceneObject().GetComponentsInChildren<Button>())
            if (b->isActiveAndEnabled())
                if (const Graphic* g = b->graphic()) tints[g] = b->tint();

    WalkCanvases(scene, width, height, [&](SceneObject& o, const UIRect& r, float scale) {
        for (auto& c : o.components()) {
            auto* g = dynamic_cast<Graphic*>(c.get());
            if (!g || !g->isActiveAndEnabled()) continue;
            auto t = tints.find(g);
            g->Draw(list, r.Scaled(scale), scale, t == tints.end() ? Color(1.0f) : t->second);
        }
    });
    return list;
}

}  // namespace engine
