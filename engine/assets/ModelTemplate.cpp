/*
 * Builds a template tree from a loaded model in two passes. The first walks the node hierarchy and
 * makes one object per node reached from the roots, noting each under its node index. The second
 * adds mesh components and links skins to their bones through that table, so it can run only once
 * all the objects exist.
 */
#include "engine/assets/ModelTemplate.h"

#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/render/GltfLoader.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SkinnedMeshRenderer.h"

namespace engine {

std::unique_ptr<SceneObject> ModelTemplate::Build(const GltfModel& model, const std::string& name) {
    auto root = Scene::CreateTemplate(name);
    // Indexed like model.nodes; an entry stays null when its node is not reached from the roots.
    std::vector<SceneObject*> objects(model.nodes.size(), nullptr);
    std::vector<std::pair<int, SceneObject*>> stack;
    // A stack pops the last entry first, so roots and children are pushed in reverse to keep the
    // file's order. Roots {0, 3} are pushed as 3, 0; node 0 and all below it are made before node
    // 3.
    for (auto it = model.roots.rbegin(); it != model.roots.rend(); ++it) stack.emplace_back(*it, root.get());
    while (!stack.empty()) {
        // Copied by value, because pop_back destroys the entry.
        const auto [index, parent] = stack.back();
        stack.pop_back();
        const GltfNode& node = model.nodes[static_cast<std::size_t>(index)];
        SceneObject& object = Scene::AddTemplateChild(*parent, Scene::CreateTemplate(node.name));
        Transform& t = object.transform();
        t.SetLocalPosition(node.localPosition);
        t.SetLocalRotation(node.localRotation);
        t.SetLocalScale(node.localScale);
        objects[static_cast<std::size_t>(index)] = &object;
        for (auto c = node.children.rbegin(); c != node.children.rend(); ++c) stack.emplace_back(*c, &object);
    }

    // Made on first need and then shared by all primitives of this model that have no material.
    std::shared_ptr<Material> fallback;
    for (std::size_t i = 0; i < model.nodes.size(); ++i) {
        const GltfNode& node = model.nodes[i];
        SceneObject* object = objects[i];
        if (!object || node.mesh < 0) continue;
        const auto mesh = model.meshes[static_cast<std::size_t>(node.mesh)];
        std::vector<std::shared_ptr<Material>> materials;
        // One entry is added per primitive, even without a material, so that list positions keep
        // matching the primitives.
        for (int slot : model.meshMaterials[static_cast<std::size_t>(node.mesh)]) {
            if (slot >= 0) {
                materials.push_back(model.materials[static_cast<std::size_t>(slot)]);
                continue;
            }
            if (!fallback) {
                fallback = std::make_shared<Material>("Lit");
                fallback->name = "Default";
            }
            materials.push_back(fallback);
        }
        if (node.skin >= 0) {
            auto renderer = std::make_unique<SkinnedMeshRenderer>();
            renderer->sharedMesh = mesh;
            renderer->sharedMaterials = std::move(materials);
            for (int bone : model.skins[static_cast<std::size_t>(node.skin)].bones) {
                SceneObject* b = objects[static_cast<std::size_t>(bone)];
                // A bone outside the built tree gets an empty reference instead of being skipped;
                // skipping would shift the later bones away from their indices in the skin.
                renderer->bones.push_back(b ? Ref<Transform>(&b->transform()) : Ref<Transform>());
            }
            if (!renderer->bones.empty()) renderer->rootBone = renderer->bones.front();
            Scene::AddTemplateComponent(*object, std::move(renderer));
        } else {
            auto filter = std::make_unique<MeshFilter>();
            filter->sharedMesh = mesh;
            Scene::AddTemplateComponent(*object, std::move(filter));
            auto renderer = std::make_unique<MeshRenderer>();
            renderer->sharedMaterials = std::move(materials);
            Scene::AddTemplateComponent(*object, std::move(renderer));
        }
    }
    return root;
}

}  // namespace engine
