/*
 * Controls an animated plane whose picture is drawn by a child object. SetTexture and
 * ReleaseTexture manage the life of the held texture and keep the child's material in step with
 * it, while PlayAnimation and SetActivePlane act on the plane itself. A missing reference is
 * logged and the call does nothing further.
 */
#include "paint/PlaneAnim.h"

#include "engine/anim/Animation.h"
#include "engine/core/Field.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"

engine::Renderer* PlaneAnim::ChildRenderer() const {
    engine::Renderer* renderer = childPlaneAnimObject ? childPlaneAnimObject->GetComponent<engine::Renderer>() : nullptr;
    if (!renderer) engine::Log::Error("PlaneAnim: \"" + name() + "\" has no child plane object with a renderer");
    return renderer;
}

void PlaneAnim::PlayAnimation() {
    if (planeAnimation) {
        planeAnimation->Play();
    } else {
        engine::Log::Error("PlaneAnim: \"" + name() + "\" has no plane animation");
    }
}

void PlaneAnim::SetActivePlane(bool active) {
    if (planeAnimObject) {
        planeAnimObject->SetActive(active);
    } else {
        engine::Log::Error("PlaneAnim: \"" + name() + "\" has no plane object");
    }
}

void PlaneAnim::SetTexture(std::shared_ptr<engine::Texture2D> tex) {
    // Destroys the texture outright, whoever else still holds a pointer to it, so callers must
    // hand over one that nobody else uses.
    if (mainTex) mainTex->Destroy();
    mainTex = tex;
    engine::Renderer* renderer = ChildRenderer();
    // By now the new texture is already held, so it is still destroyed on the next replacement or
    // release even though nothing shows it.
    if (!renderer) return;
    std::shared_ptr<engine::Material> material = renderer->material();
    if (!material) return;
    material->SetTexture("_MainTex", std::move(tex));
    renderer->SetMaterial(material);
}

void PlaneAnim::ReleaseTexture() {
    if (mainTex) mainTex->Destroy();
    mainTex.reset();
    engine::Renderer* renderer = ChildRenderer();
    if (!renderer) return;
    // The material would otherwise go on referring to the texture destroyed above.
    if (std::shared_ptr<engine::Material> material = renderer->material()) material->SetTexture("_MainTex", nullptr);
}

void PlaneAnim::Reflect(engine::FieldVisitor& v) {
    v("planeAnimObject", planeAnimObject);
    v("childPlaneAnimObject", childPlaneAnimObject);
    v("planeAnimation", planeAnimation);
    v("mainTex", mainTex);
}
