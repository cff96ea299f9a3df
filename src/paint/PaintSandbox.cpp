/*
 * Connects the parts of the scene when it starts. One camera is redirected into a render texture
 * that a screen object displays, and the animated plane receives a private copy of an image before
 * its animation plays. The two halves are independent, so a missing camera or screen does not stop
 * the plane.
 */
#include "paint/PaintSandbox.h"

#include "engine/core/Field.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"
#include "paint/PlaneAnim.h"

void PaintSandbox::OnStart() {
    if (pipCamera && pipScreen) {
        pipTexture_ = std::make_shared<engine::RenderTexture>(pipSize, pipSize);
        pipTexture_->name = "PictureInPicture";
        // The camera and the screen's material must get the same texture, or the screen would not
        // show what the camera draws.
        pipCamera->targetTexture = pipTexture_;
        if (auto material = pipScreen->material()) material->SetMainTexture(pipTexture_);
    } else {
        engine::Log::Error("PaintSandbox: \"" + name() + "\" needs a picture-in-picture camera and screen");
    }
    if (planeAnim) {
        if (planeTexture) {
            // The plane owns and later destroys what it is given, so it never gets the shared asset.
            auto copy = std::make_shared<engine::Texture2D>();
            copy->Create(planeTexture->width(), planeTexture->height(), planeTexture->pixels());
            copy->wrapMode = planeTexture->wrapMode;
            planeAnim->SetTexture(copy);
        }
        // Plays even without a planeTexture; the plane then keeps the texture it has.
        planeAnim->PlayAnimation();
    }
}

void PaintSandbox::Reflect(engine::FieldVisitor& v) {
    v("pipCamera", pipCamera);
    v("pipScreen", pipScreen);
    v("pipSize", pipSize);
    v("planeAnim", planeAnim);
    v("planeTexture", planeTexture);
}
