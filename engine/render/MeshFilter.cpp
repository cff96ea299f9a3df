/*
 * Gives a filter a private mesh copy on first request; own_ equal to sharedMesh marks that copy as
 * made.
 */
#include "engine/render/MeshFilter.h"

#include "engine/core/Field.h"
#include "engine/render/Mesh.h"

namespace engine {

std::shared_ptr<Mesh> MeshFilter::mesh() {
    if (sharedMesh && sharedMesh == own_) return own_;
    // Assigning another mesh to sharedMesh breaks the equality, so the next call copies again.
    own_ = sharedMesh ? std::make_shared<Mesh>(*sharedMesh) : std::make_shared<Mesh>();
    if (sharedMesh) {
        own_->name = sharedMesh->name + " (Instance)";
        own_->resourcePath.clear();
    }
    sharedMesh = own_;
    return own_;
}

void MeshFilter::SetMesh(std::shared_ptr<Mesh> m) {
    sharedMesh = m;
    own_ = std::move(m);
}

void MeshFilter::Reflect(FieldVisitor& v) { v("sharedMesh", sharedMesh); }

}  // namespace engine
