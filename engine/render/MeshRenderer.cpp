#include "engine/render/MeshRenderer.h"

#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"

namespace engine {

CONTORT_COMPONENT(MeshRenderer);

std::shared_ptr<Mesh> MeshRenderer::drawnMesh() const {
    MeshFilter* filter = GetComponent<MeshFilter>();
    return filter ? filter->sharedMesh : nullptr;
}

Bounds MeshRenderer::bounds() const {
    auto m = drawnMesh();
    Bounds local = m ? m->bounds() : Bounds();
    return TransformBounds(local, transform().localToWorldMatrix());
}

int MeshRenderer::subMeshCount() const {
    auto m = drawnMesh();
    return m ? m->subMeshCount() : 0;
}

}  // namespace engine
