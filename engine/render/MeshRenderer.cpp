/*
 * Finds the mesh of the filter on the same object and caches its world bounds, checking counters
 * on each read to decide what to refresh.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/Transform.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"

namespace engine {

MeshFilter* MeshRenderer::filter() const {
    const SceneObject& object = sceneObject();
    // A null result is cached too, so an object without a filter is not searched again until its
    // components change.
    if (filterFor_ != object.componentsVersion()) {
        filter_ = object.GetComponent<MeshFilter>();
        filterFor_ = object.componentsVersion();
    }
    return filter_;
}

const std::shared_ptr<Mesh>& MeshRenderer::drawnMesh() const {
    // Gives the returned reference something lasting to bind to when there is no filter.
    static const std::shared_ptr<Mesh> none;
    MeshFilter* f = filter();
    return f ? f->sharedMesh : none;
}

Bounds MeshRenderer::bounds() const {
    MeshFilter* f = filter();
    const Mesh* m = f ? f->sharedMesh.get() : nullptr;
    const std::uint64_t stamp = transform().worldStamp();
    const std::uint64_t version = m ? m->version() : 0;
    // The pointer is compared too, since two different meshes can have equal version numbers.
    if (!boundsValid_ || stamp != boundsStamp_ || m != boundsMesh_.get() || version != boundsMeshVersion_) {
        boundsMesh_ = f ? f->sharedMesh : nullptr;
        boundsMeshVersion_ = version;
        boundsStamp_ = stamp;
        bounds_ = TransformBounds(m ? m->bounds() : Bounds(), transform().localToWorldMatrix());
        boundsValid_ = true;
    }
    return bounds_;
}

int MeshRenderer::subMeshCount() const {
    MeshFilter* f = filter();
    return f && f->sharedMesh ? f->sharedMesh->subMeshCount() : 0;
}

}  // namespace engine
