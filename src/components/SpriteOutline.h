#pragma once
// Keeps an outline on the sprite of its object while enabled.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class SpriteRenderer;
}  // namespace engine

/// Writes "_Outline" and "_OutlineColor" into the sprite renderer's override block every frame.
class SpriteOutline : public engine::Component {
public:
    engine::Color color{1.0f};                         ///< Outline colour.
    engine::Ref<engine::SpriteRenderer> spriteRenderer;  ///< The sprite renderer on this object (found when enabled).

    /// Switches the outline on or off in the renderer's override block, keeping its other overrides.
    void UpdateOutline(bool outline);

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void Reflect(engine::FieldVisitor& v) override;
};
