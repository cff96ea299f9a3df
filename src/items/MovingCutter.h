#pragma once
// Slides a cutter from side to side across the track.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class SceneObject;
}

/// Moves `cutter` along world x between −`border` and +`border` by a fixed step per physics step.
class MovingCutter : public engine::Component {
public:
    engine::Ref<engine::SceneObject> cutter;  ///< The object that slides.
    float border = 0.0f;                      ///< Half-width of the slide (units of world x).
    bool rightDirection = false;              ///< True while sliding towards +x; random on creation.

    static constexpr float step = 0.01f;      ///< Slide per physics step (units).

    void OnCreate() override;
    void FixedUpdate() override;
    void Reflect(engine::FieldVisitor& v) override;
};
