/*
 * Finds a component's RenderWorld through its scene, or null without one.
 */
#include "engine/render/RenderWorld.h"

namespace engine {

RenderWorld* RenderWorld::Of(const Component& component) {
    Scene* scene = component.sceneObject().scene();
    return scene ? &scene->Get<RenderWorld>() : nullptr;
}

}  // namespace engine
