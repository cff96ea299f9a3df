#pragma once
// A short label standing in the world, drawn with the UI font.

#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <memory>
#include <string>

namespace engine {

class Texture2D;

/// One line of text baked with the UI font into a texture that the SpriteRenderer on the same
/// object shows (centred on the object). Baked again whenever `text` changes.
class WorldText : public Component {
public:
    std::string text;                            ///< What is shown (one line).
    static constexpr int kDefaultPixelSize = 64;  ///< The size labels are baked at unless told (baked at start-up).
    int pixelSize = kDefaultPixelSize;           ///< Size the text is baked at (px).
    Color color{1.0f};                           ///< Text colour.
    Color background{0.1f, 0.05f, 0.25f, 0.7f};  ///< Plate behind the text; alpha 0 for none.
    int padding = 10;                            ///< Plate margin around the text (px).
    float pixelsPerUnit = 80.0f;                 ///< Baked pixels per world unit.
    bool faceCamera = true;                      ///< Turns about the vertical every frame to face the main camera.

    /// Bakes `text` now into the sprite (done when the component starts and on every change).
    void Rebuild();
    /// The baked image, or null before the first bake.
    const std::shared_ptr<Texture2D>& texture() const { return texture_; }

    void OnStart() override { Rebuild(); }
    void LateUpdate() override;
    void Reflect(FieldVisitor& visitor) override;

private:
    std::shared_ptr<Texture2D> texture_;
    std::string baked_;
};

}  // namespace engine
