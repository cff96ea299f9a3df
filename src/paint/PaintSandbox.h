#pragma once
// Wiring of the paint sandbox scene that level data alone cannot express.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

#include <memory>

namespace engine {
class Camera;
class Renderer;
class RenderTexture;
class Texture2D;
}  // namespace engine

class PlaneAnim;

/// On start: gives `pipCamera` a render texture shown on `pipScreen`, and hands `planeAnim` a
/// texture of its own (a copy of `planeTexture`) before playing its animation.
class PaintSandbox : public engine::Component {
public:
    engine::Ref<engine::Camera> pipCamera;      ///< Camera drawn into the picture-in-picture.
    engine::Ref<engine::Renderer> pipScreen;    ///< Quad whose main texture shows that camera.
    int pipSize = 256;                          ///< Side of the render texture (px).
    engine::Ref<PlaneAnim> planeAnim;           ///< Animated texture plane.
    std::shared_ptr<engine::Texture2D> planeTexture;  ///< Image copied for the plane.

    void OnStart() override;
    void Reflect(engine::FieldVisitor& v) override;

private:
    std::shared_ptr<engine::RenderTexture> pipTexture_;
};
