#pragma once
// Level-data settings for a mesh canvas, applied through its operations once it has started.

#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <memory>

namespace engine {
class Texture2D;
}  // namespace engine

/// Beside a MeshCanvas: on its first frame hands these values to the canvas, then switches itself off.
/// (The canvas resets its normal and stencil switches when it starts, so data cannot set them directly.)
class CanvasPreset : public engine::Component {
public:
    std::shared_ptr<engine::Texture2D> mainTexture;  ///< The painting, or none.
    std::shared_ptr<engine::Texture2D> maskTex;      ///< Texture whose alpha is the mask, or none.
    engine::Color maskColor{1.0f};                   ///< Colour of the tinted mask.
    int mask = 0;                                    ///< "_IsMask" mode.
    bool isNormal = true;                            ///< Painting over the paper.
    bool isStencil = false;                          ///< Hard alpha cut-out.
    engine::Color paperColor{1.0f};                  ///< Paper colour.
    float opacity = 1.0f;                            ///< Paper opacity (0..1).

    void Update() override;
    void Reflect(engine::FieldVisitor& v) override;
};
