#pragma once
// Keeps what the camera follows in view: what stands in the line of sight is left out of the picture.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

#include <vector>

namespace engine {

class CameraBrain;
class Renderer;

/// On the main camera, after its brain. Every frame, once the camera is placed, renderers whose
/// bounds cross the line from the camera to the live virtual camera's follow target are hidden
/// from view (Renderer::hiddenFromView) until they no longer do. The target's own renderers and
/// whatever lies within `nearTarget` of it (the floor it stands on, what it carries) stay.
class SightLine : public Component {
public:
    Ref<CameraBrain> brain;                    ///< Whose live camera's target to keep in view; unset: the one on this object.
    Vector3 targetOffset{0.0f, 0.8f, 0.0f};    ///< Point of the target kept in view, from its position (units).
    float radius = 0.25f;                      ///< Half thickness of the line of sight (units).
    float nearTarget = 1.5f;                   ///< Length of the line next to the target that hides nothing (units).

    /// Renderers hidden now.
    const std::vector<Ref<Renderer>>& hidden() const { return hidden_; }
    /// One pass (what LateUpdate does).
    void Clear();
    /// The segment from `from` to `to` crosses `box` grown by `grow` on every side.
    static bool SegmentCrosses(Vector3 from, Vector3 to, Vector3 boxMin, Vector3 boxMax, float grow);

    void LateUpdate() override { Clear(); }
    void OnDisable() override;
    void Reflect(FieldVisitor& visitor) override;

private:
    void ShowAll();
    std::vector<Ref<Renderer>> hidden_;
};

}  // namespace engine
