/*
 * Translates canvas settings into shader parameters of the mesh renderer's material. Each setter
 * fetches that material through CurrentMaterial at the time of the call, so it also reaches a
 * material that was swapped in later; without one the call logs an error and writes nothing. The
 * paper colour and the normal and stencil switches are kept in fields too, whereas the mask
 * settings and the painting live in the material alone.
 */
#include "paint/MeshCanvas.h"

#include "engine/core/Field.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture2D.h"

std::shared_ptr<engine::Material> MeshCanvas::CurrentMaterial() {
    auto* renderer = GetComponent<engine::MeshRenderer>();
    std::shared_ptr<engine::Material> material = renderer ? renderer->material() : nullptr;
    if (!material) engine::Log::Error("MeshCanvas: \"" + name() + "\" has no mesh renderer with a material");
    return material;
}

void MeshCanvas::OnStart() {
    _canvasMaterial = CurrentMaterial();
    // Writes both switches to the material, so the fields and the shader agree from the start.
    // Values set before this point are overwritten.
    SetIsNormal(true);
    SetIsStencil(false);
}

void MeshCanvas::SetMaterial(std::shared_ptr<engine::Material> material) {
    // Copied here and moved only afterwards, since both the field and the renderer need the
    // pointer. The field is set even when no renderer takes the material.
    _canvasMaterial = material;
    if (auto* renderer = GetComponent<engine::MeshRenderer>()) {
        renderer->SetMaterial(std::move(material));
    } else {
        engine::Log::Error("MeshCanvas: \"" + name() + "\" has no mesh renderer to take the material");
    }
}

void MeshCanvas::SetRenderQueue(int queue) {
    if (auto m = CurrentMaterial()) m->renderQueue = queue;
}

void MeshCanvas::SetIsNormal(bool isNormal) {
    // Stored before the material is looked up, so IsNormal returns the requested value even when
    // there is no material to write to.
    _isNormal = isNormal;
    if (auto m = CurrentMaterial()) m->SetInt("_IsNormal", isNormal ? 1 : 0);
}

void MeshCanvas::SetIsStencil(bool isStencil) {
    _isStencil = isStencil;
    if (auto m = CurrentMaterial()) m->SetInt("_IsStencil", isStencil ? 1 : 0);
}

void MeshCanvas::SetMask(int mask) {
    if (auto m = CurrentMaterial()) m->SetInt("_IsMask", mask);
}

void MeshCanvas::SetMaskColor(engine::Color color) {
    // The qualified call selects the version that takes a parameter name; SetPaperColor uses the
    // one that takes a colour alone.
    if (auto m = CurrentMaterial()) m->ShaderParameters::SetColor("_MaskColor", color);
}

void MeshCanvas::SetMaskTex(std::shared_ptr<engine::Texture2D> texture) {
    if (auto m = CurrentMaterial()) m->SetTexture("_MaskTex", std::move(texture));
}

std::shared_ptr<engine::Texture2D> MeshCanvas::MainTexture() {
    auto m = CurrentMaterial();
    if (!m) return nullptr;
    std::shared_ptr<engine::Texture> texture = m->GetTexture("_MainTex");
    // An unset texture is an ordinary case and returns null without a log entry, unlike a texture
    // of the wrong kind.
    if (!texture) return nullptr;
    auto texture2D = std::dynamic_pointer_cast<engine::Texture2D>(texture);
    // A render texture (or any other kind) cannot be read back as a painting.
    if (!texture2D)
        engine::Log::Error("MeshCanvas: \"" + name() + "\": \"_MainTex\" holds a texture that is not a 2D texture");
    return texture2D;
}

void MeshCanvas::SetMainTexture(std::shared_ptr<engine::Texture2D> texture) {
    if (auto m = CurrentMaterial()) m->SetTexture("_MainTex", std::move(texture));
}

void MeshCanvas::SetPaperColor(engine::Color color) {
    _paperColor = color;
    if (auto m = CurrentMaterial()) m->SetColor(color);
}

void MeshCanvas::SetOpacity(float opacity) {
    // Goes through SetPaperColor so that the stored colour and the material change together: (0.2,
    // 0.4, 0.6, 1) with opacity 0.5 becomes (0.2, 0.4, 0.6, 0.5).
    SetPaperColor(engine::Color(_paperColor.r, _paperColor.g, _paperColor.b, opacity));
}

void MeshCanvas::AddMeshCollider() {
    if (!GetComponent<engine::MeshCollider>()) sceneObject().AddComponent<engine::MeshCollider>();
}

void MeshCanvas::DestroyMeshCollider() {
    if (auto* collider = GetComponent<engine::MeshCollider>()) engine::Destroy(*collider);
}

void MeshCanvas::Reflect(engine::FieldVisitor& v) {
    v("_paperColor", _paperColor);
    v("_isNormal", _isNormal);
    v("_isMainCanvas", _isMainCanvas);
    v("_isStencil", _isStencil);
    v("_canvasMaterial", _canvasMaterial);
}
