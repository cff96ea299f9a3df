#pragma once
// An animated plane that shows a texture it owns on a child object.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

#include <memory>

namespace engine {
class Animation;
class Renderer;
class SceneObject;
class Texture2D;
}  // namespace engine

/// Plays, shows and hides the plane; holds at most one texture, destroyed when replaced or released.
class PlaneAnim : public engine::Component {
public:
    engine::Ref<engine::SceneObject> planeAnimObject;       ///< The plane shown or hidden.
    engine::Ref<engine::SceneObject> childPlaneAnimObject;  ///< Object whose renderer shows the texture.
    engine::Ref<engine::Animation> planeAnimation;          ///< Clip animation played by PlayAnimation.
    std::shared_ptr<engine::Texture2D> mainTex;             ///< Owned: the texture last handed to SetTexture.

    /// Plays the default clip of `planeAnimation`.
    void PlayAnimation();
    /// Activates or deactivates `planeAnimObject`.
    void SetActivePlane(bool active);
    /// Takes `tex` over (destroying the one held before, even when it is `tex`) and shows it.
    void SetTexture(std::shared_ptr<engine::Texture2D> tex);
    /// Destroys the held texture, if any, and clears the child's main texture.
    void ReleaseTexture();

    void Reflect(engine::FieldVisitor& v) override;

private:
    engine::Renderer* ChildRenderer() const;
};
