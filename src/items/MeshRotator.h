#pragma once
// Keeps a decoration turning.

#include "engine/core/Component.h"
#include "engine/core/Math.h"

/// Turns its object by `rotateVector` every frame, about the object's own axes.
class MeshRotator : public engine::Component {
public:
    engine::Vector3 rotateVector{0.0f};  ///< Euler angles turned per frame (degrees); zero means the default.

    static inline const engine::Vector3 defaultRotateVector{0.0f, 0.5f, 0.0f};  ///< Used when left at zero (degrees/frame).

    void OnStart() override;
    void Update() override;
    void Reflect(engine::FieldVisitor& v) override;
};
