/*
 * Enters the light in the render world found for it on enable and removes it on disable, doing
 * nothing when there is none; its settings pass through one field visitor.
 */
#include "engine/render/Light.h"

#include "engine/core/Field.h"
#include "engine/core/Transform.h"
#include "engine/render/RenderWorld.h"

namespace engine {

Vector3 Light::direction() const { return Math::Normalize(transform().forward()); }

void Light::Reflect(FieldVisitor& v) {
    v("lightType", type);  // "type" names the component in level data
    v("color", color);
    v("intensity", intensity);
    v("range", range);
    v("shadows", shadows);
}

void Light::OnEnable() {
    if (RenderWorld* w = RenderWorld::Of(*this)) w->Add(*this);
}

void Light::OnDisable() {
    if (RenderWorld* w = RenderWorld::Of(*this)) w->Remove(*this);
}

}  // namespace engine
