#pragma once
// The UI's part of a frame: presses and clicks from the pointer, then the draw list.

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "engine/render/UIDrawList.h"

#include <string>
#include <vector>

namespace engine {

class Button;
class Canvas;

/// Runs the scene's UI. The frame loop calls Update right after reading input (frame step 1)
/// and BuildDrawList when it renders (step 7), and hands the list to the renderer.
///
/// Hit testing walks the canvas in draw order, so the last element drawn under a point is the
/// one hit: an active object whose rectangle holds the point and that has an enabled graphic with
/// `raycastTarget` or an enabled Button. The hit goes to the nearest enabled Button on that object
/// or above it; an element over a button without being part of it keeps the button from being hit.
class UISystem : public Service {
public:
    /// Presses and clicks from the primary pointer (Input) on the current screen (Screen), and
    /// slider fills.
    static void Update(Scene& scene);
    /// Every quad of the scene's canvases for a screen of `width` × `height` px: active objects
    /// and enabled graphics only, in hierarchy order (children over parents).
    static UIDrawList BuildDrawList(Scene& scene, int width, int height);

    /// The button a press at screen point `point` (px) would hit on the current screen, or null;
    /// a hit button that is not interactable gives null too.
    static Button* ButtonAt(Scene& scene, Vector2 point);
    /// Same for a screen of `width` × `height` px.
    static Button* ButtonAt(Scene& scene, Vector2 point, int width, int height);

    /// Clicks the button at `path` of `scene` as Button::ClickByPath does: what input scripts'
    /// clicks go through.
    static bool ClickByPath(Scene& scene, const std::string& path);

    /// The scene's canvases in draw order: active and enabled ones that are not inside another.
    static std::vector<Canvas*> Canvases(Scene& scene);

private:
    friend class Canvas;
    static void AddCanvas(Scene& scene, Canvas& canvas);

    Ref<Button> pressed_;             // the button the current press went down on
    std::vector<Ref<Canvas>> canvases_;  // every canvas enabled so far, in that order
};

}  // namespace engine
