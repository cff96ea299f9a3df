#pragma once
// A coloured or textured rectangle of the UI.

#include "engine/core/Math.h"
#include "engine/ui/Graphic.h"

#include <memory>

namespace engine {

class Material;
class Texture2D;

/// UI image: its colour over a sprite texture (or plain colour), drawn with an optional material.
class Image : public Graphic {
public:
    std::shared_ptr<Texture2D> sprite;      ///< Texture shown; null draws plain colour.
    Vector4 uvRect{0.0f, 0.0f, 1.0f, 1.0f}; ///< Part of `sprite` shown: u0, v0, u1, v1 (0..1, v up).
    /// Material as loaded, possibly shared with other images (level data: "material"); null uses
    /// the default UI shader.
    std::shared_ptr<Material> sharedMaterial;

    /// This image's own copy of its material, made on first use, so parameter writes
    /// (SetFloat("_Percentage", ...)) change this image only. Without a material, a new one
    /// of the default "UI" shader.
    std::shared_ptr<Material> material();
    /// Makes `material` this image's own material.
    void SetMaterial(std::shared_ptr<Material> material);
    /// The material the image is drawn with: its own copy if made, else the shared one.
    std::shared_ptr<Material> drawMaterial() const;

    void Draw(UIDrawList& list, const UIRect& screenRect, float scale, Color tint) override;
    void Reflect(FieldVisitor& visitor) override;

private:
    bool OwnIsCurrent() const;

    std::shared_ptr<Material> own_;
    const Material* ownSource_ = nullptr;  // the shared material own_ was copied from
    bool ownGiven_ = false;                // own_ came from SetMaterial
};

}  // namespace engine
