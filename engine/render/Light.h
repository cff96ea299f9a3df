#pragma once
// A light that lit shaders read: directional (sun) or point.

#include "engine/core/Component.h"
#include "engine/core/EnumNames.h"
#include "engine/core/Math.h"

namespace engine {

/// Kind of light.
enum class LightType { Directional, Point };

/// Light source. A directional light shines along its transform's forward axis; a point light
/// from its position out to `range`. Disabling it (SetEnabled(false)) takes it out of every
/// camera drawn afterwards.
class Light : public Component {
public:
    LightType type = LightType::Directional;  ///< Directional or point.
    Color color{1.0f, 0.97f, 0.92f, 1.0f};    ///< Light colour (0..1).
    float intensity = 1.0f;                    ///< Brightness multiplier.
    float range = 10.0f;                       ///< Point lights: reach (units).
    bool shadows = true;                       ///< Directional lights: casts shadows through the shadow map.

    /// Direction the light travels (world, unit); for point lights the transform's forward.
    Vector3 direction() const;

    void Reflect(FieldVisitor& visitor) override;
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine

CONTORT_ENUM_NAMES(engine::LightType, {engine::LightType::Directional, "Directional"},
                   {engine::LightType::Point, "Point"});
