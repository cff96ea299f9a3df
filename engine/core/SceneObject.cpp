/*
 * Builds a scene node with its Transform, tears it down and resolves name paths through its tree.
 * Activation changes and added components go through the owning scene when there is one; without
 * one, the node is a template and takes a path that runs no hooks.
 */
#include "engine/core/SceneObject.h"

#include "engine/core/Component.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"

namespace engine {

SceneObject::SceneObject(std::string n) : name(std::move(n)) {
    auto t = std::make_unique<Transform>();
    transform_ = t.get();
    t->object_ = this;
    // Added first, so the destructor, which pops from the back, frees it after the components
    // added later.
    components_.push_back(std::move(t));
}

SceneObject::~SceneObject() {
    // Children first, then components in reverse order of addition.
    children_.clear();
    while (!components_.empty()) components_.pop_back();
}

void SceneObject::SetActive(bool active) {
    if (scene_) {
        scene_->SetActive(*this, active);
    } else {
        // Only the flag changes here; activeInHierarchy_ stays as it was.
        activeSelf_ = active;
    }
}

SceneObject* SceneObject::child(int index) const {
    if (index < 0 || index >= static_cast<int>(children_.size())) return nullptr;
    return children_[index].get();
}

SceneObject* SceneObject::Find(const std::string& path) const {
    const SceneObject* cur = this;
    std::size_t start = 0;
    while (cur && start < path.size()) {
        std::size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        start = slash == std::string::npos ? path.size() : slash + 1;
        // Empty parts are skipped, so "HUD//Page/" resolves like "HUD/Page".
        if (part.empty() || part == ".") continue;
        const SceneObject* next = nullptr;
        for (auto& c : cur->children_)
            if (c->name == part) {
                // The first child with the name wins; a later namesake is not tried if the rest of
                // the path fails.
                next = c.get();
                break;
            }
        cur = next;
    }
    return const_cast<SceneObject*>(cur);
}

std::string SceneObject::Path() const {
    std::string out = name;
    for (const SceneObject* p = parent_; p; p = p->parent_) out = p->name + "/" + out;
    return out;
}

Component& SceneObject::AddComponent(std::unique_ptr<Component> component) {
    // Taken before the move empties the pointer.
    Component& ref = *component;
    if (scene_)
        scene_->AddComponent(*this, std::move(component));
    else
        Scene::AddTemplateComponent(*this, std::move(component));
    return ref;
}

}  // namespace engine
