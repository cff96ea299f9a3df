#pragma once
// Keeps one light out of the picture of the camera it sits on.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Light;
}  // namespace engine

/// On a camera object: its light is off from before the camera culls until it has rendered.
class TexCamera : public engine::Component {
public:
    engine::Ref<engine::Light> lightSource;  ///< The light to hide from this camera; may be absent.

    void OnPreCull() override;
    void OnPreRender() override;
    void OnPostRender() override;
    void Reflect(engine::FieldVisitor& v) override;
};
