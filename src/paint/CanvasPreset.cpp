/*
 * Copies its stored settings once into the MeshCanvas on the same object. The work waits for
 * Update because the canvas writes its own defaults in OnStart.
 */
#include "paint/CanvasPreset.h"

#include "engine/core/Field.h"
#include "engine/core/Log.h"
#include "engine/render/Texture2D.h"
#include "paint/MeshCanvas.h"

void CanvasPreset::Update() {
    // Switched off before the lookup, so a missing canvas is logged once and not on every frame.
    SetEnabled(false);
    MeshCanvas* canvas = GetComponent<MeshCanvas>();
    if (!canvas) {
        engine::Log::Error("CanvasPreset: \"" + name() + "\" has no MeshCanvas to set up");
        return;
    }
    canvas->SetMainTexture(mainTexture);
    canvas->SetMaskTex(maskTex);
    canvas->SetMaskColor(maskColor);
    canvas->SetMask(mask);
    canvas->SetIsNormal(isNormal);
    canvas->SetIsStencil(isStencil);
    canvas->SetPaperColor(paperColor);
    // Must follow SetPaperColor, which overwrites the alpha that carries the opacity.
    canvas->SetOpacity(opacity);
}

void CanvasPreset::Reflect(engine::FieldVisitor& v) {
    v("mainTexture", mainTexture);
    v("maskTex", maskTex);
    v("maskColor", maskColor);
    v("mask", mask);
    v("isNormal", isNormal);
    v("isStencil", isStencil);
    v("paperColor", paperColor);
    v("opacity", opacity);
}
