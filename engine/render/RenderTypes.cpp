/*
 * Registers the render components with the type registry under text names.
 */
#include "engine/render/RenderTypes.h"

#include "engine/core/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/SpriteRenderer.h"

namespace engine {

// The names are literals, so renaming a class does not change its registered name. The Renderer
// base has no entry of its own; its five derived kinds each have one.
void RegisterRenderTypes(TypeRegistry& types) {
    types.Component<Camera>("Camera");
    types.Component<Light>("Light");
    types.Component<LineRenderer>("LineRenderer");
    types.Component<MeshFilter>("MeshFilter");
    types.Component<MeshRenderer>("MeshRenderer");
    types.Component<ParticleSystem>("ParticleSystem");
    types.Component<SkinnedMeshRenderer>("SkinnedMeshRenderer");
    types.Component<SpriteRenderer>("SpriteRenderer");
}

}  // namespace engine
