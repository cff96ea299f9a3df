/*
 * Works out where a UI element lies by climbing to the nearest canvas and laying out each
 * rectangle on the way back down. Layout runs in canvas units, and ScreenRect multiplies by the
 * canvas scale at the end to get pixels. Rectangles are not cached, so each query climbs the tree
 * again and follows changes in parents or screen size. SetPosition works backwards from a pixel
 * position to anchoredPosition and remembers the request for position() to return.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/Field.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"

namespace engine {

namespace {

// The rectangle (canvas units) that `object` gives its children, and the canvas scale.
UIRect ChildArea(const SceneObject* object, int width, int height, float& scale) {
    // No canvas above: the area is the whole screen and one unit is one pixel.
    if (!object) {
        scale = 1.0f;
        return {0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)};
    }
    if (const Canvas* c = object->GetComponent<Canvas>()) {
        scale = c->ScaleFactor(width, height);
        return c->CanvasRect(width, height);
    }
    // The recursion also sets `scale`, from the nearest canvas. An object without a RectTransform
    // passes its parent's area on unchanged.
    UIRect parent = ChildArea(object->parent(), width, height, scale);
    if (const RectTransform* rt = object->GetComponent<RectTransform>()) return rt->Layout(parent);
    return parent;
}

}  // namespace

// The anchors span a box in the parent, sizeDelta is added to that box's size, and the pivot is
// placed relative to it. In a 720x1280 parent at the origin, with both anchors and the pivot at
// (0.5, 0), anchoredPosition (0, 40) and sizeDelta (200, 80), the box is the point (360, 0), the
// pivot lands on (360, 40) and the result is 200x80 at (260, 40).
UIRect RectTransform::Layout(const UIRect& parent) const {
    const Vector2 pmin = parent.min();
    const Vector2 psize = parent.size();
    const Vector2 aMin = pmin + anchorMin * psize;
    const Vector2 aMax = pmin + anchorMax * psize;
    const Vector2 size = (aMax - aMin) + sizeDelta;
    const Vector2 pivotPos = aMin + (aMax - aMin) * pivot + anchoredPosition;
    const Vector2 min = pivotPos - pivot * size;
    return {min.x, min.y, size.x, size.y};
}

UIRect RectTransform::CanvasSpaceRect(int width, int height, float& scale) const {
    const SceneObject& self = sceneObject();
    if (const Canvas* c = self.GetComponent<Canvas>()) {
        // The canvas's own rectangle is always the whole screen.
        scale = c->ScaleFactor(width, height);
        return c->CanvasRect(width, height);
    }
    return Layout(ChildArea(self.parent(), width, height, scale));
}

UIRect RectTransform::rect() const {
    float scale = 1.0f;
    UIRect r = CanvasSpaceRect(Screen::width, Screen::height, scale);
    // Relative to the pivot, in canvas units: a 200x80 element with pivot (0.5, 0) gives x = -100,
    // y = 0.
    return {-pivot.x * r.width, -pivot.y * r.height, r.width, r.height};
}

UIRect RectTransform::screenRect() const { return ScreenRect(Screen::width, Screen::height); }

UIRect RectTransform::ScreenRect(int width, int height) const {
    float scale = 1.0f;
    return CanvasSpaceRect(width, height, scale).Scaled(scale);
}

Vector3 RectTransform::position() const {
    UIRect r = screenRect();
    // The pivot point in pixels. The remembered position replaces it just while anchoredPosition
    // is unchanged since SetPosition and both axes agree within 0.01 px, so a moved parent or
    // resized screen shows through.
    Vector2 p(r.x + pivot.x * r.width, r.y + pivot.y * r.height);
    // Rounding in the layout must not make a position read back differ from the one just set.
    if (pinned_ && anchoredPosition == pinnedAnchored_ && glm::all(glm::lessThan(glm::abs(p - pinnedScreen_), Vector2(1e-2f))))
        p = pinnedScreen_;
    return Vector3(p, 0.0f);
}

void RectTransform::SetPosition(Vector3 p) {
    float scale = 1.0f;
    UIRect r = CanvasSpaceRect(Screen::width, Screen::height, scale);
    const Vector2 current(r.x + pivot.x * r.width, r.y + pivot.y * r.height);
    // Layout adds anchoredPosition one for one, so shifting it by the difference moves the pivot
    // by as much. At scale 2, a target x of 500 px is 250 units; from 260 the shift is -10.
    anchoredPosition += Vector2(p.x, p.y) / scale - current;  // current is in canvas units
    pinnedScreen_ = Vector2(p.x, p.y);
    // Must be copied after the shift, since position() compares against it.
    pinnedAnchored_ = anchoredPosition;
    pinned_ = true;
}

Canvas* RectTransform::canvas() const { return sceneObject().GetComponentInParent<Canvas>(); }

void RectTransform::Reflect(FieldVisitor& v) {
    v("anchorMin", anchorMin);
    v("anchorMax", anchorMax);
    v("pivot", pivot);
    v("anchoredPosition", anchoredPosition);
    v("sizeDelta", sizeDelta);
}

}  // namespace engine
