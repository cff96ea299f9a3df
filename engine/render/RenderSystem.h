#pragma once
// Step 7 of the frame: every camera with its hooks and sorted draws, then the UI.

#include "engine/render/RenderBackend.h"

#include <memory>

namespace engine {

class Scene;
class NullRenderBackend;
struct UIDrawList;

/// Builds each camera's draw list and hands it to the backend chosen at start-up.
///
/// Per enabled camera on an active object, in increasing `depth` (ties in enabling order):
/// OnPreCull on the camera object's enabled components, culling and sorting, OnPreRender,
/// the lights as they are now, drawing, OnPostRender. Draws sort by render queue, then the
/// renderer's sortingOrder, then distance: front to back up to queue 2500, back to front above.
/// Then the debug overlay (when shown) and the UI list.
class RenderSystem {
public:
    static constexpr int kOpaqueQueueLimit = 2500;  ///< Highest queue drawn as opaque (front to back).

    /// Installs the backend used from now on (null: a fresh NullRenderBackend).
    static void SetBackend(std::unique_ptr<RenderBackend> backend);
    /// The backend in use; a NullRenderBackend until another is set.
    static RenderBackend& backend();
    /// Installs a fresh null backend and returns it (tests read its recorded passes).
    static NullRenderBackend& UseNullBackend();

    /// Draws one frame of `scene`, then `ui` when given.
    static void Render(Scene& scene, const UIDrawList* ui);

    /// The pass of `camera` with its visible, sorted draws and its lights (no hooks are run).
    static CameraPass BuildPass(Camera& camera);

    /// Material used for a renderer without one (white lit, default sprite, line, particles).
    static std::shared_ptr<Material> DefaultMaterial(RendererKind kind);
};

}  // namespace engine
