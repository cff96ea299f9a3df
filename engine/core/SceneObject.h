#pragma once
// A node of the scene: name, tag, active flag, a Transform and an ordered list of components.

#include "engine/core/Object.h"
#include "engine/core/ObjectPool.h"

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

class Component;
class Transform;
class Scene;
class SceneObject;

/// A scene object's children and components (and the scene's roots): short lists that come and
/// go with their objects, so their storage is taken from the small-block pool too.
using ChildList = std::vector<std::unique_ptr<SceneObject>, detail::PoolAllocator<std::unique_ptr<SceneObject>>>;
using ComponentList = std::vector<std::unique_ptr<Component>, detail::PoolAllocator<std::unique_ptr<Component>>>;

/// Scene node. Objects of a live scene get hooks; objects of a template (a loaded asset) never do.
class SceneObject : public Object {
public:
    explicit SceneObject(std::string name = "");
    ~SceneObject() override;

    bool CompareTag(const std::string& t) const { return tag == t; }
    bool activeSelf() const { return activeSelf_; }
    /// Active itself and every ancestor active; always false for template objects.
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    Transform& transform() const { return *transform_; }
    /// The live scene this object belongs to, or null for a template object.
    Scene* scene() const { return scene_; }
    bool isTemplate() const { return !live_; }

    SceneObject* parent() const { return parent_; }
    const ChildList& children() const { return children_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    SceneObject* child(int index) const;
    /// Descendant by "a/b/c" path of names; "" is the object itself.
    SceneObject* Find(const std::string& path) const;
    /// Names from the root down to this object, joined by '/'.
    std::string Path() const;

    const ComponentList& components() const { return components_; }
    /// Changes whenever a component is added or removed, so a found component can be kept.
    std::uint64_t componentsVersion() const { return componentsVersion_; }

    /// Adds a component; on an active live object its OnCreate and OnEnable run before this returns.
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *owned;
        AddComponent(std::unique_ptr<Component>(std::move(owned)));
        return ref;
    }
    Component& AddComponent(std::unique_ptr<Component> component);

    template <class T> T* GetComponent() const;
    template <class T> std::vector<T*> GetComponents() const;
    /// Depth first, this object first; inactive objects skipped unless asked for.
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    /// This object, then its ancestors.
    template <class T> T* GetComponentInParent() const;

    /// Visits this object and its descendants depth first (this first).
    template <class F> void ForEachInTree(F&& f) {
        f(*this);
        for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->ForEachInTree(f);
    }
    template <class F> void ForEachInTree(F&& f) const {
        f(*this);
        for (std::size_t i = 0; i < children_.size(); ++i) static_cast<const SceneObject&>(*children_[i]).ForEachInTree(f);
    }

private:
    friend class Scene;
    friend class Transform;

    void SetScene(Scene* scene) {
        scene_ = scene;
        live_ = scene != nullptr;
    }

    // What Destroy, the hooks of a destroy and a frame read lies in the object's first two cache
    // lines (the pool starts blocks of this size on a line): the flags and the pending slot in the
    // last bytes of the base, the lists, the parent, the transform, the components' version, and
    // the first word of the name (all its destructor reads when it is short). The rest comes after.
    bool activeSelf_ : 1 = true;
    bool activeInHierarchy_ : 1 = false;
    bool keepAcrossLoads_ : 1 = false;
    bool live_ : 1 = false;             // of a live scene (scene_ is set): Destroy tells templates by it
    std::uint32_t pendingSlot_ = 0;     // index in the scene's pending destroys while destroyPending_
    ComponentList components_;
    ChildList children_;
    SceneObject* parent_ = nullptr;
    Transform* transform_ = nullptr;
    std::uint64_t componentsVersion_ = 0;

public:
    std::string name;  ///< Object name; paths and the end-zone test read it.
    std::string tag;   ///< Role tag, compared exactly ("Player", "WallObstacle", ...).

private:
    Scene* scene_ = nullptr;
};

template <class T> T* SceneObject::GetComponent() const {
    for (auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T> std::vector<T*> SceneObject::GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

template <class T> T* SceneObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_ && !isTemplate()) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (auto& ch : children_) {
        if (!includeInactive && !ch->activeSelf_) continue;
        if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
}

template <class T> std::vector<T*> SceneObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    ForEachInTree([&](const SceneObject& o) {
        if (!includeInactive && !o.activeInHierarchy_ && !o.isTemplate()) return;
        if (!includeInactive && o.isTemplate()) {
            for (const SceneObject* p = &o; p && p != this->parent_; p = p->parent_)
                if (!p->activeSelf_) return;
        }
        for (auto& c : o.components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    });
    return out;
}

template <class T> T* SceneObject::GetComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->parent_)
        if (auto* t = o->GetComponent<T>()) return t;
    return nullptr;
}

}  // namespace engine
