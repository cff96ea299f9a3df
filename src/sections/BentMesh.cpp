/*
 * Merges the meshes of the body parts into one mesh on the root object, keeping a sub-mesh and a
 * material slot for each part. CombineMesh stores both results in the root's own filter and
 * renderer, and Mesh and Materials read them back from there, so BentGameplay can pass them to the
 * contortion.
 */
#include "sections/BentMesh.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"

void BentMesh::CombineMesh() {
    engine::MeshFilter* own = GetComponent<engine::MeshFilter>();
    engine::MeshRenderer* ownRenderer = GetComponent<engine::MeshRenderer>();
    if (!own || !ownRenderer) {
        // Combining needs somewhere to put the result; without it the body cannot be shown bent.
        engine::Log::Info("BentMesh: \"" + name() + "\" needs a MeshFilter and a MeshRenderer of its own");
        return;
    }
    // Inactive holders are included because the loop below deactivates each part; otherwise a
    // second call would find none of them.
    auto holders = GetComponentsInChildren<engine::MeshFilter>(true);
    std::vector<engine::CombineInstance> entries;
    std::vector<std::shared_ptr<engine::Material>> materials;
    // Starts at 1 to skip the first holder, taken to be the root's own, which receives the result.
    for (std::size_t i = 1; i < holders.size(); ++i) {
        engine::MeshFilter* holder = holders[i];
        engine::CombineInstance entry;
        entry.mesh = holder->sharedMesh;
        entry.subMeshIndex = 0;
        entry.transform = holder->transform().localToWorldMatrix();
        entries.push_back(entry);
        holder->sceneObject().SetActive(false);
        auto* renderer = holder->GetComponent<engine::MeshRenderer>();
        std::shared_ptr<engine::Material> material;
        if (renderer && !renderer->sharedMaterials.empty()) material = renderer->sharedMaterials.front();
        if (!renderer) engine::Log::Info("BentMesh: part \"" + holder->name() + "\" has no renderer; it is drawn with no material");
        // Pushed even when null, so that material i still belongs to sub-mesh i.
        materials.push_back(material);
    }
    auto combined = std::make_shared<engine::Mesh>();
    combined->name = name() + " (combined)";
    // False keeps the parts as separate sub-meshes; true applies each entry's transform.
    combined->CombineMeshes(entries, false, true);
    own->sharedMesh = combined;
    ownRenderer->sharedMaterials = materials;
    sceneObject().SetActive(true);
}

std::shared_ptr<engine::Mesh> BentMesh::Mesh() const {
    engine::MeshFilter* own = GetComponent<engine::MeshFilter>();
    return own ? own->sharedMesh : nullptr;
}

std::vector<std::shared_ptr<engine::Material>> BentMesh::Materials() const {
    engine::MeshRenderer* r = GetComponent<engine::MeshRenderer>();
    return r ? r->sharedMaterials : std::vector<std::shared_ptr<engine::Material>>{};
}
