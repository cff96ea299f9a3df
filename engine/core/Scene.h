#pragma once
// The live scene: owns its objects, runs the hooks of a frame, applies end-of-frame destroys.

#include "engine/core/Component.h"
#include "engine/core/Field.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine {

/// A subsystem attached to the scene (physics world, render world, schedulers).
class Service {
public:
    virtual ~Service() = default;
    /// Transforms changed since the last call (each once; their descendants moved with them).
    /// Called only while some service asked for them (Scene::TrackTransformChanges).
    virtual void TransformsChanged(const std::vector<Transform*>& changed) { (void)changed; }
};

/// The one live scene. Creating it makes it current; tests build small ones of their own.
class Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    static Scene* current();
    /// The current scene; throws when there is none.
    static Scene& Current();

    /// New empty, active object at the top level or under `parent`.
    SceneObject& CreateObject(const std::string& name = "", SceneObject* parent = nullptr);
    /// Clones a whole tree (a template or a live object) with all components and field values;
    /// references inside the tree are remapped to the clone. OnCreate and OnEnable of the
    /// clone's active components run before this returns. Keeps the original's pose.
    SceneObject& Instantiate(const SceneObject& original, SceneObject* parent = nullptr);
    /// Same, placed at a world position and rotation.
    SceneObject& Instantiate(const SceneObject& original, Vector3 position, Quaternion rotation,
                             SceneObject* parent = nullptr);
    /// Clones the component's object and returns the clone's matching component.
    template <class T>
    T& Instantiate(const T& component, SceneObject* parent = nullptr) {
        SceneObject& clone = Instantiate(component.sceneObject(), parent);
        return *static_cast<T*>(Counterpart(component, clone));
    }
    /// Clones several top-level trees at once, so references between them are remapped too.
    std::vector<SceneObject*> InstantiateAll(const std::vector<const SceneObject*>& originals);

    /// Destroys at the end of the frame: OnDisable, OnDestroy, then every Ref to it is false.
    void Destroy(SceneObject& object);
    void Destroy(Component& component);
    /// Destroys now (scene loads and teardown only).
    void DestroyImmediate(SceneObject& object);

    /// Keeps the object's top-level tree alive through LoadScene.
    void KeepAcrossSceneLoads(SceneObject& object);
    /// At the end of this frame: destroys every tree not kept and loads the scene at `path`.
    void LoadScene(const std::string& path);
    using SceneLoader = std::function<bool(Scene&, const std::string&)>;
    /// How LoadScene builds a scene file's objects into this scene (the app installs the
    /// resource system's); the loader returns false on error.
    void SetSceneLoader(SceneLoader loader) { sceneLoader_ = std::move(loader); }

    const ChildList& roots() const { return roots_; }
    /// Object by path of names from a top-level object ("HUD/TryAgainPage/Retry").
    SceneObject* Find(const std::string& path) const;
    SceneObject* FindWithTag(const std::string& tag) const;
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (auto& r : roots_) {
            auto found = r->GetComponentsInChildren<T>(includeInactive);
            out.insert(out.end(), found.begin(), found.end());
        }
        return out;
    }

    // The steps of a frame, in the order the frame loop calls them.
    void RunFixedUpdate();
    void RunStarts();
    void RunUpdate();
    void RunLateUpdate();
    void ApplyDestroys();

    /// The scene's service of type T, created on first use.
    template <class T>
    T& Get() {
        auto it = services_.find(typeid(T));
        if (it != services_.end()) return static_cast<T&>(*it->second);
        auto owned = std::make_unique<T>();
        T& ref = *owned;
        services_.emplace(typeid(T), std::move(owned));
        serviceOrder_.push_back(typeid(T));
        return ref;
    }
    template <class T>
    T* TryGet() {
        auto it = services_.find(typeid(T));
        return it == services_.end() ? nullptr : static_cast<T*>(it->second.get());
    }
    /// Calls `f` with every service that is also a `T` (an interface a subsystem offers to
    /// others), in the order the services were added.
    template <class T, class F>
    void ForEachServiceOf(F&& f) {
        for (const std::type_index& type : serviceOrder_)
            if (T* service = dynamic_cast<T*>(services_.at(type).get())) f(*service);
    }

    /// Runs one hook call; an exception ends that call only and is logged with the component.
    template <class F>
    static void Invoke(Component& component, const char* hook, F&& call) {
        try {
            call();
        } catch (const std::exception& e) {
            ReportHookError(component, hook, e.what());
        } catch (...) {
            ReportHookError(component, hook, "unknown exception");
        }
    }
    static void ReportHookError(Component& component, const char* hook, const std::string& what);

    /// A new template root (a tree that gets no hooks); level data loading builds these.
    static std::unique_ptr<SceneObject> CreateTemplate(const std::string& name = "");
    /// A template copy of any tree (no hooks), with in-tree references remapped.
    static std::unique_ptr<SceneObject> CloneAsTemplate(const SceneObject& original);
    /// Adds a component to a template object (no hooks).
    static Component& AddTemplateComponent(SceneObject& object, std::unique_ptr<Component> component);
    /// Adds a child to a template object (no hooks).
    static SceneObject& AddTemplateChild(SceneObject& parent, std::unique_ptr<SceneObject> child);

    /// From now on, collects changed transforms for the services (Service::TransformsChanged).
    void TrackTransformChanges() { trackTransforms_ = true; }
    /// Hands the transforms changed since the last call to every service.
    void FlushTransformChanges();

    // Hierarchy edits (used by Transform and SceneObject).
    void Reparent(SceneObject& object, SceneObject* newParent, bool worldPositionStays, int index);
    static void ReparentTemplate(SceneObject& object, SceneObject* newParent, bool worldPositionStays);
    static void MoveSibling(SceneObject& object, int index);
    void SetActive(SceneObject& object, bool active);
    void SetEnabled(Component& component, bool enabled);
    void AddComponent(SceneObject& object, std::unique_ptr<Component> component);

private:
    friend class Transform;
    void NoteTransformChange(Transform& t) {
        if (!trackTransforms_) return;
        t.queued_ = true;
        changedTransforms_.push_back(&t);
    }

    struct HookList {
        std::vector<Component*> items;
        std::uint8_t bit;
        const char* name;
        // Entries whose component is alive, and entries whose component died since the last sweep:
        // with none alive the list is emptied without reading an entry; with none dead it is left alone.
        std::size_t live = 0;
        std::size_t dead = 0;
    };
    static constexpr std::uint8_t kWaitingBit = 8;  // Component::listed_: in pendingRegister_

    static std::unique_ptr<SceneObject> CloneNode(const SceneObject& src, Scene* scene, CopyContext& ctx,
                                                  std::vector<std::pair<Component*, Component*>>& pairs);
    static void CopyPairs(const std::vector<std::pair<Component*, Component*>>& pairs, const CopyContext& ctx);
    static Component* Counterpart(const Component& original, SceneObject& clone);
    std::unique_ptr<SceneObject> Detach(SceneObject& object);
    void Attach(std::unique_ptr<SceneObject> object, SceneObject* parent, int index = -1);
    void Adopt(SceneObject& root);
    void RefreshActivation(SceneObject& object, bool parentActive);
    void Activate(Component& c);
    void Deactivate(Component& c);
    void QueueStart(Component& c);
    /// Takes a dying component out of the pending starts.
    void ForgetStart(Component& c) {
        if (c.startQueued_ && c.startSlot_ < pendingStarts_.size() && pendingStarts_[c.startSlot_] == &c)
            pendingStarts_[c.startSlot_] = nullptr;
        c.startQueued_ = false;
    }
    void Register(Component& c);
    void MergePending();
    template <class Call>
    void RunList(HookList& list, Call call);
    void DestroyComponentImmediate(Component& c);
    /// Destroys whole trees at once: each tree's hooks run as DestroyImmediate runs them, but the
    /// hook lists are swept and the trees unlinked once for all, so a teardown stays linear.
    /// The trees are freed once every hook of the batch has run, newest-touched first; in a
    /// teardown a tree last in its list is freed as soon as its own hooks have run.
    void DestroyTrees(const std::vector<SceneObject*>& objects);
    /// Fetches into the caches the memory of the trees that come a few steps after the k-th of
    /// `count` (`at(j)` is the j-th): each tree is a chain of pointers, so each step reads what
    /// the step before fetched. The trees must stay allocated while this runs. `freeing`: they
    /// are about to be freed, so each object's last line (read only by its destructor) comes too.
    template <class At>
    static void FetchTreesAhead(At at, std::size_t k, std::size_t count, bool freeing);
    /// Drops dead components from the hook lists.
    void ForgetDead();
    /// Empties the hook lists without reading an entry (a teardown: no frame runs again).
    void ClearHookLists();
    /// Counts a dying component out of the lists that hold it (its entries go at the next sweep).
    void Unlist(Component& c);

    ChildList roots_;
    HookList fixed_{{}, 1, "FixedUpdate"};
    HookList update_{{}, 2, "Update"};
    HookList late_{{}, 4, "LateUpdate"};
    HookList pendingRegister_{{}, kWaitingBit, "register"};  // components waiting to join the hook lists
    // Components waiting for OnStart. Each knows its slot (Component::startSlot_) and one that dies
    // first clears it, so queueing a start takes no Ref (and makes no liveness token).
    std::vector<Component*> pendingStarts_;
    // Objects waiting for the end of the frame. Each knows its slot (SceneObject::pendingSlot_),
    // and one destroyed sooner clears it, so the list needs no Ref (and no trip to the token) per entry.
    std::vector<SceneObject*> pendingDestroyObjects_;
    std::vector<Ref<Component>> pendingDestroyComponents_;
    std::unordered_map<std::type_index, std::uint8_t> unusedHooks_;
    std::string pendingLoad_;
    SceneLoader sceneLoader_;
    bool loadRequested_ = false;
    int iterating_ = 0;
    bool tearingDown_ = false;

    std::uint64_t destroyBatches_ = 0;  // destroy batches begun (one inside another may free what it read)
    std::uint64_t detaches_ = 0;  // objects taken out of a list (a destroy batch tells whether its trees moved)
    std::vector<Transform*> changedTransforms_;
    bool trackTransforms_ = false;

    std::unordered_map<std::type_index, std::unique_ptr<Service>> services_;
    std::vector<std::type_index> serviceOrder_;
    Scene* previous_ = nullptr;
};

// Shorthands for game code; they act on the current scene.
inline SceneObject& Instantiate(const SceneObject& original, SceneObject* parent = nullptr) {
    return Scene::Current().Instantiate(original, parent);
}
inline SceneObject& Instantiate(const SceneObject& original, Vector3 position, Quaternion rotation,
                                SceneObject* parent = nullptr) {
    return Scene::Current().Instantiate(original, position, rotation, parent);
}
template <class T>
T& Instantiate(const T& component, SceneObject* parent = nullptr) {
    return Scene::Current().Instantiate(component, parent);
}
inline void Destroy(SceneObject& object) { Scene::Current().Destroy(object); }
inline void Destroy(Component& component) { Scene::Current().Destroy(component); }
inline void KeepAcrossSceneLoads(SceneObject& object) { Scene::Current().KeepAcrossSceneLoads(object); }

namespace detail {
/// Set by the base frame hooks; tells the scene a type does not use the hook.
extern bool baseHookCalled;
}  // namespace detail

}  // namespace engine
