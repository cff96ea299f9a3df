/*
 * Switches a light off before its camera culls and renders, and on again afterwards so that later
 * cameras are lit by it.
 */
#include "paint/TexCamera.h"

#include "engine/core/Field.h"
#include "engine/render/Light.h"

void TexCamera::OnPreCull() {
    if (lightSource) lightSource->SetEnabled(false);
}

void TexCamera::OnPreRender() {
    if (lightSource) lightSource->SetEnabled(false);
}

void TexCamera::OnPostRender() {
    if (lightSource) lightSource->SetEnabled(true);
}

void TexCamera::Reflect(engine::FieldVisitor& v) { v("lightSource", lightSource); }
