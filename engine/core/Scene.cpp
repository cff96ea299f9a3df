/*
 * Runs the life of a forest of objects and their components: building, cloning, moving,
 * activating, per-frame hooks and teardown. New components go on a waiting list, are merged into
 * the three hook lists while none is being walked, and are called there only once enabled and
 * started. Destroy just queues; ApplyDestroys later runs the hooks, marks the trees dead, purges
 * the lists and then frees the memory. Hooks may call back into the scene, so component loops walk
 * by index and a hook list under a walk has entries nulled instead of removed.
 */
#include "engine/core/Scene.h"

#include "engine/core/Field.h"

#include <algorithm>
#include <stdexcept>

namespace engine {
namespace {
// Holds null until a Scene is constructed; constructor and destructor use it as the top of a stack
// linked through previous_.
Scene*& CurrentScene() {
    static Scene* scene = nullptr;
    return scene;
}

/// Keeps the scene from compacting a list while it is being walked.
struct IterationGuard {
    // A count and not a flag: when a walk started inside another one ends, the outer walk still
    // holds it above zero.
    int& depth;
    explicit IterationGuard(int& d) : depth(d) { ++depth; }
    ~IterationGuard() { --depth; }
};
}  // namespace

Scene::Scene() {
    previous_ = CurrentScene();
    CurrentScene() = this;
}

Scene::~Scene() {
    // Objects first (their OnDestroy may still reach services), then services, newest first.
    tearingDown_ = true;
    // OnDestroy hooks may create new roots, so the sweep repeats until the list stays empty.
    while (!roots_.empty()) {
        std::vector<SceneObject*> newestFirst;
        for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) newestFirst.push_back(it->get());
        DestroyTrees(newestFirst);
    }
    for (auto it = serviceOrder_.rbegin(); it != serviceOrder_.rend(); ++it) services_.erase(*it);
    // A scene destroyed while a newer one is current leaves the slot alone.
    if (CurrentScene() == this) CurrentScene() = previous_;
}

Scene* Scene::current() { return CurrentScene(); }

Scene& Scene::Current() {
    if (!CurrentScene()) throw std::logic_error("no scene is current");
    return *CurrentScene();
}

void Scene::ReportHookError(Component& component, const char* hook, const std::string& what) {
    std::string objectName = component.alive() && &component.sceneObject() ? component.sceneObject().name : "?";
    Log::Error(component.typeName() + " on \"" + objectName + "\" failed in " + hook + ": " + what);
}

// ----- creation -----

SceneObject& Scene::CreateObject(const std::string& name, SceneObject* parent) {
    auto owned = std::make_unique<SceneObject>(name);
    SceneObject& obj = *owned;
    obj.SetScene(this);
    Attach(std::move(owned), parent);
    Adopt(obj);
    // Comes last because the hooks it runs must find the object attached and registered. Without a
    // parent the object counts as lying under an active one.
    RefreshActivation(obj, parent ? parent->activeInHierarchy_ : true);
    return obj;
}

// Copies the structure only, noting original and copy in ctx.map and each component pair in pairs.
// Field values wait for CopyPairs, because a field may point at a node that has not been cloned
// yet.
std::unique_ptr<SceneObject> Scene::CloneNode(const SceneObject& src, Scene* scene, CopyContext& ctx,
                                              std::vector<std::pair<Component*, Component*>>& pairs) {
    auto dst = std::make_unique<SceneObject>(src.name);
    dst->tag = src.tag;
    dst->activeSelf_ = src.activeSelf_;
    dst->SetScene(scene);
    ctx.map[&src] = dst.get();
    ctx.map[src.transform_] = dst->transform_;
    pairs.emplace_back(src.transform_, dst->transform_);
    // Starts at 1: the Transform comes with the new SceneObject and was paired above.
    for (std::size_t i = 1; i < src.components_.size(); ++i) {
        const Component& c = *src.components_[i];
        const TypeRegistry::ComponentType* type = TypeRegistry::Shared().Find(typeid(c));
        // Thrown before anything is attached, so the half-built copy is freed by its owning
        // pointer and the root list is unchanged.
        if (!type) throw std::logic_error("component type " + TypeRegistry::Shared().NameOf(typeid(c)) + " is not registered");
        std::unique_ptr<Component> copy = type->create();
        copy->object_ = dst.get();
        copy->enabled_ = c.enabled_;
        ctx.map[&c] = copy.get();
        pairs.emplace_back(const_cast<Component*>(&c), copy.get());
        dst->components_.push_back(std::move(copy));
        ++dst->componentsVersion_;
    }
    for (auto& child : src.children_) {
        auto c = CloneNode(*child, scene, ctx, pairs);
        c->parent_ = dst.get();
        dst->children_.push_back(std::move(c));
    }
    return dst;
}

// Matches fields by position, relying on both sides being of one type and listing their fields in
// the same order. If the counts differ, the surplus fields are not copied.
void Scene::CopyPairs(const std::vector<std::pair<Component*, Component*>>& pairs, const CopyContext& ctx) {
    for (auto& [src, dst] : pairs) {
        FieldList s, d;
        src->Reflect(s);
        dst->Reflect(d);
        for (std::size_t i = 0; i < s.entries.size() && i < d.entries.size(); ++i)
            d.entries[i].ops->Copy(d.entries[i].field, s.entries[i].field, ctx);
    }
}

Component* Scene::Counterpart(const Component& original, SceneObject& clone) {
    // The component sits on the root of what was cloned, at the same index.
    const SceneObject& src = original.sceneObject();
    // The index found in the source is used in the clone; the result is null when the clone's list
    // is too short for it.
    for (std::size_t i = 0; i < src.components_.size(); ++i)
        if (src.components_[i].get() == &original && i < clone.components_.size()) return clone.components_[i].get();
    return nullptr;
}

SceneObject& Scene::Instantiate(const SceneObject& original, SceneObject* parent) {
    CopyContext ctx;
    std::vector<std::pair<Component*, Component*>> pairs;
    auto owned = CloneNode(original, this, ctx, pairs);
    // Fields are copied before any hook of the clone runs, so its OnCreate already sees the copied
    // values.
    CopyPairs(pairs, ctx);
    SceneObject& obj = *owned;
    Attach(std::move(owned), parent);
    Adopt(obj);
    RefreshActivation(obj, parent ? parent->activeInHierarchy_ : true);
    return obj;
}

SceneObject& Scene::Instantiate(const SceneObject& original, Vector3 position, Quaternion rotation, SceneObject* parent) {
    CopyContext ctx;
    std::vector<std::pair<Component*, Component*>> pairs;
    auto owned = CloneNode(original, this, ctx, pairs);
    CopyPairs(pairs, ctx);
    SceneObject& obj = *owned;
    Attach(std::move(owned), parent);
    // Set after attaching, since these are world values that depend on the parent, and before
    // activation, so that hooks see the final place.
    obj.transform().SetPosition(position);
    obj.transform().SetRotation(rotation);
    Adopt(obj);
    RefreshActivation(obj, parent ? parent->activeInHierarchy_ : true);
    return obj;
}

std::vector<SceneObject*> Scene::InstantiateAll(const std::vector<const SceneObject*>& originals) {
    // One context spans all the originals, so a field pointing from one original into another can
    // be mapped to the clones. That is also why every tree is cloned before the first field is
    // copied.
    CopyContext ctx;
    std::vector<std::pair<Component*, Component*>> pairs;
    std::vector<std::unique_ptr<SceneObject>> clones;
    for (const SceneObject* o : originals) clones.push_back(CloneNode(*o, this, ctx, pairs));
    CopyPairs(pairs, ctx);
    std::vector<SceneObject*> out;
    for (auto& c : clones) {
        out.push_back(c.get());
        Attach(std::move(c), nullptr);
    }
    // Every clone is attached and registered before the first hook runs, so the hooks of one can
    // already find the others.
    for (SceneObject* o : out) Adopt(*o);
    for (SceneObject* o : out)
        if (o->alive()) RefreshActivation(*o, true);
    return out;
}

// Neither SetScene nor Adopt is called, so the object is in no hook list and none of its hooks
// run.
std::unique_ptr<SceneObject> Scene::CreateTemplate(const std::string& name) {
    auto t = std::make_unique<SceneObject>(name);
    return t;
}

std::unique_ptr<SceneObject> Scene::CloneAsTemplate(const SceneObject& original) {
    CopyContext ctx;
    std::vector<std::pair<Component*, Component*>> pairs;
    auto owned = CloneNode(original, nullptr, ctx, pairs);
    CopyPairs(pairs, ctx);
    return owned;
}

// Takes ownership and sets the back pointer as AddComponent does, but neither registers nor
// activates the component.
Component& Scene::AddTemplateComponent(SceneObject& object, std::unique_ptr<Component> component) {
    component->object_ = &object;
    Component& ref = *component;
    object.components_.push_back(std::move(component));
    ++object.componentsVersion_;
    return ref;
}

SceneObject& Scene::AddTemplateChild(SceneObject& parent, std::unique_ptr<SceneObject> child) {
    child->parent_ = &parent;
    SceneObject& ref = *child;
    parent.children_.push_back(std::move(child));
    return ref;
}

void Scene::AddComponent(SceneObject& object, std::unique_ptr<Component> component) {
    component->object_ = &object;
    Component& c = *component;
    object.components_.push_back(std::move(component));
    ++object.componentsVersion_;
    Register(c);
    // On an inactive object OnCreate is put off until RefreshActivation switches the object on.
    if (object.activeInHierarchy_) Activate(c);
}

// ----- hierarchy -----

void Scene::Attach(std::unique_ptr<SceneObject> object, SceneObject* parent, int index) {
    object->parent_ = parent;
    auto& list = parent ? parent->children_ : roots_;
    // A negative index, or one past the end, appends: with 3 children, index 1 inserts before the
    // second child while -1 and 7 both append.
    if (index < 0 || index > static_cast<int>(list.size()))
        list.push_back(std::move(object));
    else
        list.insert(list.begin() + index, std::move(object));
}

// Hands ownership to the caller: dropping the returned pointer frees the object with its tree.
// Null means the object was not in the list its parent pointer names.
std::unique_ptr<SceneObject> Scene::Detach(SceneObject& object) {
    auto& list = object.parent_ ? object.parent_->children_ : roots_;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == &object) {
            std::unique_ptr<SceneObject> owned = std::move(*it);
            list.erase(it);
            object.parent_ = nullptr;
            // DestroyTrees compares this count to learn whether the parents it noted may be out of
            // date.
            ++detaches_;
            return owned;
        }
    }
    return nullptr;
}

void Scene::Reparent(SceneObject& object, SceneObject* newParent, bool worldPositionStays, int index) {
    if (newParent) {
        // Both checks come before Detach, so a refused move changes nothing.
        if (newParent->scene_ != this) {
            Log::Error("SetParent: \"" + object.name + "\" cannot move under an object of another scene or a template");
            return;
        }
        // Climbs from the new parent to its root. Meeting the object on the way, or at once when
        // newParent is the object itself, means the move would close a loop that no root owns.
        for (SceneObject* p = newParent; p; p = p->parent_)
            if (p == &object) {
                Log::Error("SetParent: \"" + object.name + "\" cannot become a child of its own descendant");
                return;
            }
    }
    Transform& t = object.transform();
    // World values are read now because they depend on the old parent, which Detach takes away.
    Vector3 wp = t.position();
    Quaternion wr = t.rotation();
    Vector3 ws = t.lossyScale();
    auto owned = Detach(object);
    if (!owned) return;
    Attach(std::move(owned), newParent, index);
    t.Touch();
    if (worldPositionStays) {
        t.SetPosition(wp);
        t.SetRotation(wr);
        Vector3 ps = newParent ? newParent->transform().lossyScale() : Vector3(1.0f);
        Vector3 ls;
        // World scale 6 under a parent of scale 2 gives local scale 3. A parent scale of 0 cannot
        // be divided by, so the world value is used as the local one.
        for (int i = 0; i < 3; ++i) ls[i] = ps[i] != 0.0f ? ws[i] / ps[i] : ws[i];
        t.SetLocalScale(ls);
    }
    // The new parent may differ in activity: moving from an active parent to an inactive one runs
    // OnDisable throughout the tree.
    RefreshActivation(object, newParent ? newParent->activeInHierarchy_ : true);
}

void Scene::ReparentTemplate(SceneObject& object, SceneObject* newParent, bool worldPositionStays) {
    // A root has no parent list to be taken from, and a null newParent would leave the moved
    // object without an owner.
    if (!object.parent_ || !newParent) {
        Log::Error("SetParent: a template root cannot be moved");
        return;
    }
    Transform& t = object.transform();
    Vector3 wp = t.position();
    Quaternion wr = t.rotation();
    auto& list = object.parent_->children_;
    std::unique_ptr<SceneObject> owned;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == &object) {
            owned = std::move(*it);
            list.erase(it);
            break;
        }
    owned->parent_ = newParent;
    newParent->children_.push_back(std::move(owned));
    t.Touch();
    if (worldPositionStays) {
        t.SetPosition(wp);
        t.SetRotation(wr);
    }
}

void Scene::MoveSibling(SceneObject& object, int index) {
    ChildList* list = nullptr;
    if (object.parent_)
        list = &object.parent_->children_;
    else if (object.scene_)
        list = &object.scene_->roots_;
    // An object with neither parent nor scene has no siblings, so there is no order to change.
    if (!list) return;
    auto it = std::find_if(list->begin(), list->end(), [&](auto& p) { return p.get() == &object; });
    if (it == list->end()) return;
    std::unique_ptr<SceneObject> owned = std::move(*it);
    list->erase(it);
    // The index counts positions after the removal: moving A to 5 in A, B, C leaves B, C, clamps 5
    // to 2 and gives B, C, A.
    index = std::clamp(index, 0, static_cast<int>(list->size()));
    list->insert(list->begin() + index, std::move(owned));
}

void Scene::FlushTransformChanges() {
    if (changedTransforms_.empty()) return;
    std::vector<Transform*> changed;
    // The services get a fixed batch; changes they cause themselves collect in the emptied member
    // list for the next flush.
    changed.swap(changedTransforms_);
    // Cleared before the services run, so that a transform one of them moves can be queued again.
    for (Transform* t : changed) t->queued_ = false;
    for (const std::type_index& type : serviceOrder_) services_.at(type)->TransformsChanged(changed);
    if (changedTransforms_.empty()) {
        changed.clear();
        changedTransforms_.swap(changed);  // keeps the capacity
    }
}

// ----- activation -----

void Scene::Adopt(SceneObject& root) {
    root.ForEachInTree([this](SceneObject& o) {
        o.SetScene(this);
        for (auto& c : o.components_) Register(*c);
    });
}

// New components wait here because a hook list may be under a walk; MergePending later picks the
// lists each belongs in. The live count covers entries whose component has not died.
void Scene::Register(Component& c) {
    pendingRegister_.items.push_back(&c);
    c.listed_ |= kWaitingBit;
    ++pendingRegister_.live;
}

// Moves the component from the live to the dead count of each list it is in. The entries
// themselves stay until ForgetDead sweeps them. Clearing listed_ makes a second call do nothing.
void Scene::Unlist(Component& c) {
    // A teardown empties the lists batch by batch without counting.
    if (!c.listed_ || tearingDown_) return;
    for (HookList* list : {&fixed_, &update_, &late_, &pendingRegister_})
        if (c.listed_ & list->bit) {
            --list->live;
            ++list->dead;
        }
    c.listed_ = 0;
}

void Scene::SetActive(SceneObject& object, bool active) {
    if (object.activeSelf_ == active) return;
    // Stored even under an inactive parent, where RefreshActivation finds no change and runs no
    // hook; the value counts once the parent becomes active.
    object.activeSelf_ = active;
    RefreshActivation(object, object.parent_ ? object.parent_->activeInHierarchy_ : true);
}

void Scene::RefreshActivation(SceneObject& object, bool parentActive) {
    if (!object.alive()) return;
    // Active needs both: an object with activeSelf_ true under an inactive parent is still
    // inactive.
    bool now = parentActive && object.activeSelf_;
    if (now != object.activeInHierarchy_) {
        object.activeInHierarchy_ = now;
        // Hooks may add components: walk by index.
        for (std::size_t i = 0; i < object.components_.size(); ++i) {
            Component& c = *object.components_[i];
            if (now) {
                if (!object.activeInHierarchy_) break;  // an earlier hook deactivated it again
                Activate(c);
            } else {
                Deactivate(c);
            }
        }
    }
    // Read back from the object instead of reusing now, since a hook may have switched it
    // meanwhile and the children must follow the present state.
    bool childParentActive = object.activeInHierarchy_;
    for (std::size_t i = 0; i < object.children_.size(); ++i) RefreshActivation(*object.children_[i], childParentActive);
}

void Scene::Activate(Component& c) {
    if (!c.created_) {
        // Set before the hook, so that activation re-entered from OnCreate cannot run it twice.
        // OnCreate runs even for a disabled component, on its object's first activation.
        c.created_ = true;
        Invoke(c, "OnCreate", [&] { c.OnCreate(); });
    }
    // OnCreate may have deactivated the object or ended the component's life.
    if (!c.object_->activeInHierarchy_ || !c.alive()) return;
    if (c.enabled_ && !c.enabledCalled_) {
        // Records that OnEnable is owed an OnDisable. Being set first, it lets a component that
        // disables itself inside OnEnable still get its OnDisable.
        c.enabledCalled_ = true;
        Invoke(c, "OnEnable", [&] { c.OnEnable(); });
        QueueStart(c);
    }
}

void Scene::Deactivate(Component& c) {
    ++c.routineEpoch_;
    // Only a component whose OnEnable ran gets OnDisable, so a second Deactivate in a row runs no
    // hook.
    if (c.enabledCalled_) {
        c.enabledCalled_ = false;
        Invoke(c, "OnDisable", [&] { c.OnDisable(); });
    }
}

void Scene::SetEnabled(Component& c, bool enabled) {
    if (c.enabled_ == enabled) return;
    c.enabled_ = enabled;
    // Until the component is created and its object active, only the flag is stored; Activate
    // reads it later.
    if (!c.created_ || !c.object_->activeInHierarchy_) return;
    if (enabled) {
        // Also reached from inside OnCreate: Activate then finds enabledCalled_ set and does not
        // run OnEnable a second time.
        c.enabledCalled_ = true;
        Invoke(c, "OnEnable", [&] { c.OnEnable(); });
        QueueStart(c);
    } else if (c.enabledCalled_) {
        c.enabledCalled_ = false;
        Invoke(c, "OnDisable", [&] { c.OnDisable(); });
    }
}

void Scene::QueueStart(Component& c) {
    // A component has at most one waiting entry, and none once it has started, so OnStart runs
    // once however often it is enabled.
    if (c.started_ || c.startQueued_) return;
    c.startQueued_ = true;
    // Its position in pendingStarts_, so that the entry can be found without a search.
    c.startSlot_ = static_cast<std::uint32_t>(pendingStarts_.size());
    pendingStarts_.push_back(&c);
}

// ----- frame -----

void Scene::MergePending() {
    // During a walk the newcomers stay waiting; they join at the next merge made outside any walk,
    // from RunList or ApplyDestroys.
    if (iterating_ || pendingRegister_.items.empty()) return;
    for (Component* c : pendingRegister_.items) {
        // A component that died while waiting has a null entry or has lost its waiting bit.
        if (!c || !(c->listed_ & kWaitingBit)) continue;
        c->listed_ &= static_cast<std::uint8_t>(~kWaitingBit);
        // Hooks that the type is known not to need are left out: if only Update proved useful,
        // further components of that type join update_ alone.
        auto it = unusedHooks_.find(typeid(*c));
        std::uint8_t unused = it == unusedHooks_.end() ? 0 : it->second;
        for (HookList* list : {&fixed_, &update_, &late_})
            if (!(unused & list->bit)) {
                list->items.push_back(c);
                c->listed_ |= list->bit;
                ++list->live;
            }
    }
    pendingRegister_.items.clear();
    pendingRegister_.live = 0;
    pendingRegister_.dead = 0;
}

// Calls one hook on each component that is enabled and started. Entries keep their index during
// the walk, and a hook that throws is logged without stopping the rest.
template <class Call>
void Scene::RunList(HookList& list, Call call) {
    MergePending();
    IterationGuard guard(iterating_);
    auto& items = list.items;
    // Taken once: MergePending does not append while the guard is held.
    const std::size_t n = items.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = items[i];
        // Null entries are components that died or do not need the hook; the others skipped are
        // disabled or still waiting for OnStart.
        if (!c || !c->enabledCalled_ || !c->started_) continue;
        const bool firstCall = !(c->hooksSeen_ & list.bit);
        // Lowered before the call, so that finding it raised afterwards tells that this call
        // reached the base version of the hook.
        if (firstCall) detail::baseHookCalled = false;
        try {
            call(c);
        } catch (const std::exception& e) {
            ReportHookError(*c, list.name, e.what());
        } catch (...) {
            ReportHookError(*c, list.name, "unknown exception");
        }
        if (firstCall) {
            // The first call tells whether the type overrides the hook; later calls skip the test.
            c->hooksSeen_ |= list.bit;
            if (detail::baseHookCalled) {
                // New components of the type now stay off this list. Those already on it drop out
                // one by one, each at its own first call.
                unusedHooks_[typeid(*c)] |= list.bit;
                // Nulled and not erased, because the walk goes by index.
                items[i] = nullptr;
                // If the bit is already gone, Unlist has adjusted the live count and it must not
                // drop twice.
                if (c->listed_ & list.bit) {
                    c->listed_ &= static_cast<std::uint8_t>(~list.bit);
                    --list.live;
                }
            }
        }
    }
}

// Direct virtual calls: a pointer to member would add a test per call on the hottest loop.
void Scene::RunFixedUpdate() { RunList(fixed_, [](Component* c) { c->FixedUpdate(); }); }
void Scene::RunUpdate() { RunList(update_, [](Component* c) { c->Update(); }); }
void Scene::RunLateUpdate() { RunList(late_, [](Component* c) { c->LateUpdate(); }); }

void Scene::RunStarts() {
    // Starts queued by other starts run in the same pass.
    for (std::size_t i = 0; i < pendingStarts_.size(); ++i) {
        // Copied out, because a start queued by OnStart can make the vector move its storage.
        Component* c = pendingStarts_[i];
        if (!c) continue;
        c->startQueued_ = false;
        // Disabled before its turn: the entry is used up, but with startQueued_ cleared the next
        // OnEnable queues it again.
        if (c->started_ || !c->enabledCalled_) continue;
        c->started_ = true;
        Invoke(*c, "OnStart", [&] { c->OnStart(); });
    }
    pendingStarts_.clear();
}

// ----- destruction -----

void Scene::Destroy(SceneObject& object) {
    if (object.isTemplate()) {
        Log::Error("Destroy: \"" + object.name + "\" is a template and cannot be destroyed");
        return;
    }
    if (object.destroyPending_) return;
    object.destroyPending_ = true;
    // Lets DestroyTrees blank this entry directly if the object is destroyed sooner.
    object.pendingSlot_ = static_cast<std::uint32_t>(pendingDestroyObjects_.size());
    pendingDestroyObjects_.push_back(&object);
}

void Scene::Destroy(Component& component) {
    // transform_ is used without a null test throughout, for example by CloneNode and Reparent, so
    // the Transform must live as long as its object.
    if (dynamic_cast<Transform*>(&component)) {
        Log::Error("Destroy: the Transform of \"" + component.name() + "\" cannot be destroyed alone");
        return;
    }
    if (component.sceneObject().isTemplate()) {
        Log::Error("Destroy: a component of template \"" + component.name() + "\" cannot be destroyed");
        return;
    }
    if (component.destroyPending_) return;
    component.destroyPending_ = true;
    // ApplyDestroys gets null from this entry if the component has died with its object by then,
    // and skips it.
    pendingDestroyComponents_.emplace_back(&component);
}

// Uses the counts kept by Unlist to avoid reading entries: a list with 0 dead is skipped, one with
// 0 live and 5000 dead is emptied unread, and only a mixed one is swept.
void Scene::ForgetDead() {
    // Components are marked dead before they are forgotten, and forgotten before they are freed, so
    // every entry still in a list points at a live or a just-killed component.
    for (HookList* list : {&fixed_, &update_, &late_, &pendingRegister_}) {
        if (!list->dead) continue;
        list->dead = 0;
        auto& v = list->items;
        if (!list->live) {
            // Nothing in it lives: no entry need be read (a list being walked keeps its length).
            if (iterating_)
                std::fill(v.begin(), v.end(), nullptr);
            else
                v.clear();
        } else if (iterating_) {
            // Blanked in place, so that the index and length held by RunList stay valid.
            for (auto& c : v)
                if (c && !c->alive()) c = nullptr;
        } else {
            std::erase_if(v, [&](Component* c) { return !c || !c->alive(); });
        }
    }
}

// For teardown, when Unlist does not count; the counts are therefore reset along with the entries.
void Scene::ClearHookLists() {
    for (HookList* list : {&fixed_, &update_, &late_, &pendingRegister_}) {
        list->items.clear();
        list->live = list->dead = 0;
    }
}

// Unlike Destroy, this frees the object before returning, so the caller's reference must not be
// used afterwards.
void Scene::DestroyImmediate(SceneObject& object) { DestroyTrees({&object}); }

// Affects speed only. at(j) gives the tree of step j; those up to 16 steps ahead have their lists
// read here, not just prefetched, so they must not have been freed yet.
template <class At>
void Scene::FetchTreesAhead(At at, std::size_t k, std::size_t count, bool freeing) {
    // The object, then its lists, then its components and children, then the tokens of those a Ref
    // was taken to and the children's lists, then the children's components.
    // A loop that only fetches changes nothing the compiler must keep (it may take every loop to
    // end and drop it, fetches and all): the empty volatile asm makes each fetch a step it keeps.
    auto fetch = [](const void* p, int lines) {
        for (int l = 0; l < lines; ++l) {
            __builtin_prefetch(static_cast<const char*>(p) + 64 * l, 1);
            asm volatile("");
        }
    };
    // Each step a few trees after the one it waits on, so that memory slowed by other work still
    // comes in time.
    const std::size_t left = count - 1 - k;
    const int objectLines = freeing ? 3 : 2;
    // The tests also keep at() in range: with 10 trees and k at 0, left is 9, so the steps at 8, 4
    // and 2 run while those at 24 and 16 do not.
    if (left >= 24) fetch(at(k + 24), objectLines);
    if (left >= 16) {
        const SceneObject* o = at(k + 16);
        fetch(o->components_.data(), 1);
        fetch(o->children_.data(), 1);
    }
    if (left >= 8) {
        const SceneObject* o = at(k + 8);
        for (const auto& c : o->components_) fetch(c.get(), 2);
        for (const auto& child : o->children_) fetch(child.get(), objectLines);
    }
    if (left >= 4) {
        const SceneObject* o = at(k + 4);
        for (const auto& c : o->components_)
            if (c->life_) fetch(c->life_.get(), 1);
        for (const auto& child : o->children_) {
            fetch(child->components_.data(), 1);
            if (child->life_) fetch(child->life_.get(), 1);
        }
    }
    if (left >= 2) {
        const SceneObject* o = at(k + 2);
        for (const auto& child : o->children_)
            for (const auto& c : child->components_) fetch(c.get(), 2);
    }
}

// Works in phases: each tree in turn gets OnDisable, then OnDestroy, and is marked dead; after the
// last tree the lists are purged, the trees unlinked and the memory freed. Outside a teardown, a
// tree's storage therefore outlasts the hooks of the whole batch.
void Scene::DestroyTrees(const std::vector<SceneObject*>& objects) {
    std::vector<SceneObject*> doomed;
    doomed.reserve(objects.size());
    // Each doomed tree's parent, read while the tree is in the caches; valid unless some object
    // was taken out of a list after the first was read.
    std::vector<SceneObject*> parents;
    parents.reserve(objects.size());
    std::uint64_t detachesSeen = 0;
    const std::uint64_t detachesAtStart = detaches_;
    bool queuedDoomed = false;
    std::vector<SceneObject*> nodes;
    if (tearingDown_) ClearHookLists();
    // A destroy started by a hook raises the counter again, so a difference from batch shows that
    // one has happened.
    const std::uint64_t batch = ++destroyBatches_;
    for (std::size_t k = 0; k < objects.size(); ++k) {
        SceneObject* object = objects[k];
        // The trees to come are fetched while this one's hooks run, until a hook destroys
        // something itself (what it freed may be among them).
        if (destroyBatches_ == batch)
            FetchTreesAhead([&](std::size_t j) { return objects[j]; }, k, objects.size(), tearingDown_);
        // Already gone with a tree destroyed before it in this batch.
        if (!object->alive()) continue;
        nodes.clear();
        // A snapshot of the nodes, so hooks that add or move children do not disturb the loops
        // below. Parts that died earlier are left out and get no second round of hooks.
        object->ForEachInTree([&](SceneObject& o) {
            if (o.alive()) nodes.push_back(&o);
        });
        for (SceneObject* o : nodes) {
            if (!o->activeInHierarchy_) continue;
            // Cleared before the hooks, so that a component added by one of them is not activated
            // on a dying object.
            o->activeInHierarchy_ = false;
            for (std::size_t i = 0; i < o->components_.size(); ++i) Deactivate(*o->components_[i]);
        }
        for (SceneObject* o : nodes)
            for (std::size_t i = 0; i < o->components_.size(); ++i) {
                Component& c = *o->components_[i];
                // OnDestroy pairs with OnCreate: components of an object that was never active get
                // neither.
                if (c.created_) Invoke(c, "OnDestroy", [&] { c.OnDestroy(); });
            }
        bool treeQueued = false;
        // Marked dead only after the tree's last OnDestroy, so its hooks still see every node
        // alive. pendingSlot_ may be out of date once ApplyDestroys has taken the list away, hence
        // the range and identity tests.
        for (SceneObject* o : nodes) {
            // Destroyed before the end of the frame it was to die at: its pending entry goes.
            if (o->destroyPending_ && o->pendingSlot_ < pendingDestroyObjects_.size() &&
                pendingDestroyObjects_[o->pendingSlot_] == o)
                pendingDestroyObjects_[o->pendingSlot_] = nullptr;
            o->MarkDead();
            for (auto& c : o->components_) {
                c->MarkDead();
                Unlist(*c);
                ForgetStart(*c);
            }
            // With no transform waiting, none of these is (and its flag lies on a line not touched otherwise).
            if (!changedTransforms_.empty()) treeQueued |= o->transform_->queued_;
        }
        queuedDoomed |= treeQueued;
        if (tearingDown_ && !treeQueued && detaches_ == detachesAtStart) {
            // Nothing reads the hook lists again, so a tree that is last in its list is freed now,
            // while its memory is still in the caches (a teardown goes newest first: every tree is).
            // Not once a hook has moved an object: a tree destroyed before may now lie in this one.
            auto& list = object->parent_ ? object->parent_->children_ : roots_;
            if (!list.empty() && list.back().get() == object) {
                list.pop_back();
                continue;
            }
        }
        if (doomed.empty()) detachesSeen = detaches_;
        doomed.push_back(object);
        parents.push_back(object->parent_);
    }
    if (doomed.empty()) return;
    if (tearingDown_)
        ClearHookLists();  // what the hooks registered meanwhile
    else
        ForgetDead();
    // Must precede the freeing, since the test reads each transform.
    if (queuedDoomed) std::erase_if(changedTransforms_, [](Transform* t) { return !t->alive(); });
    // Unlink every doomed tree from the list that holds it (as it stands after the hooks ran), one
    // sweep per list, and free them only then.
    // A list whose every entry is doomed is taken whole, without testing each entry again.
    using List = ChildList;
    std::vector<std::pair<List*, std::size_t>> lists;  // in the order first met, with their doomed counts
    std::unordered_map<List*, std::size_t> listIndex;
    // If a hook has detached something since the first parent was noted, parents are read from the
    // objects again.
    const bool moved = detaches_ != detachesSeen;
    for (std::size_t i = 0; i < doomed.size(); ++i) {
        SceneObject* parent = moved ? doomed[i]->parent_ : parents[i];
        List* list = parent ? &parent->children_ : &roots_;
        if (!lists.empty() && lists.back().first == list) {
            ++lists.back().second;
            continue;
        }
        // For A and B under P, then a root C, then D under P, lists ends as P with 3 and the roots
        // with 1; D finds P again through listIndex.
        auto [at, added] = listIndex.try_emplace(list, lists.size());
        if (added)
            lists.emplace_back(list, 1);
        else
            ++lists[at->second].second;
    }
    // Ownership is gathered before anything is freed: a doomed tree may sit inside another one
    // destroyed later in the batch, and must leave that tree's list first.
    std::vector<std::unique_ptr<SceneObject>> owned;
    owned.reserve(doomed.size());
    for (auto& [list, count] : lists) {
        // A root's parent is already null: writing it again would touch every root once more.
        const bool top = list == &roots_;
        if (count == list->size()) {
            for (auto& p : *list) {
                if (!top) p->parent_ = nullptr;
                owned.push_back(std::move(p));
            }
            list->clear();
            continue;
        }
        std::erase_if(*list, [&](std::unique_ptr<SceneObject>& p) {
            if (p->alive()) return false;
            if (!top) p->parent_ = nullptr;
            owned.push_back(std::move(p));
            return true;
        });
    }
    // Freed newest-touched first: the trees whose hooks ran last are still in the caches.
    if (owned.size() == doomed.size()) {
        // The pointers are given up so that the loop below can choose the order of deletion;
        // otherwise each tree would be freed twice.
        for (auto& p : owned) p.release();
        // The misses of a few trees overlap instead of each waiting on the one before.
        auto at = [&](std::size_t k) { return doomed[doomed.size() - 1 - k]; };
        // With three trees the order is doomed[2], doomed[1], doomed[0]. The fetch looks only at
        // later steps, so it does not touch a tree already deleted here.
        for (std::size_t k = 0; k < doomed.size(); ++k) {
            FetchTreesAhead(at, k, doomed.size(), true);
            delete at(k);
        }
    }
}

void Scene::DestroyComponentImmediate(Component& c) {
    Deactivate(c);
    if (c.created_) Invoke(c, "OnDestroy", [&] { c.OnDestroy(); });
    c.MarkDead();
    Unlist(c);
    ForgetStart(c);
    ForgetDead();
    auto& list = c.object_->components_;
    // Searched for after the hooks, which may have changed the list and so the component's index.
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == &c) {
            // Taken out of the list first; the component is freed when this pointer leaves scope.
            std::unique_ptr<Component> owned = std::move(*it);
            list.erase(it);
            ++c.object_->componentsVersion_;
            break;
        }
}

void Scene::ApplyDestroys() {
    // OnDestroy may destroy more; a few rounds settle any chain.
    for (int round = 0; round < 16 && (!pendingDestroyObjects_.empty() || !pendingDestroyComponents_.empty()); ++round) {
        // Moved out so that destroys requested by hooks collect in fresh lists for the next round.
        // What is left after 16 rounds waits for the next call.
        auto objects = std::move(pendingDestroyObjects_);
        auto components = std::move(pendingDestroyComponents_);
        pendingDestroyObjects_.clear();
        pendingDestroyComponents_.clear();
        // Nulls stand for objects that were destroyed before their turn came.
        std::erase(objects, nullptr);
        DestroyTrees(objects);
        for (auto& r : components)
            if (Component* c = r.get()) DestroyComponentImmediate(*c);
    }
    if (loadRequested_) {
        // Cleared before the loader runs, so a load requested from inside it is kept for the next
        // ApplyDestroys.
        loadRequested_ = false;
        std::string path = std::move(pendingLoad_);
        std::vector<SceneObject*> unkept;
        for (auto it = roots_.rbegin(); it != roots_.rend(); ++it)
            if (!(*it)->keepAcrossLoads_) unkept.push_back(it->get());
        DestroyTrees(unkept);
        if (!sceneLoader_)
            Log::Error("LoadScene: no scene loader is installed");
        else
            sceneLoader_(*this, path);
    }
    // Lets components added by the hooks or the loader join the hook lists now.
    MergePending();
}

void Scene::KeepAcrossSceneLoads(SceneObject& object) {
    SceneObject* root = &object;
    while (root->parent_) root = root->parent_;
    // Only roots are tested at a load, so the mark goes on the present root and keeps its whole
    // tree.
    root->keepAcrossLoads_ = true;
}

// Only records the request; with several calls before ApplyDestroys, the last path wins.
void Scene::LoadScene(const std::string& path) {
    pendingLoad_ = path;
    loadRequested_ = true;
}

// ----- lookups -----

SceneObject* Scene::Find(const std::string& path) const {
    // For "A/B/C" the first part is "A" and the root's own Find gets "B/C". If that fails, further
    // roots named "A" are tried.
    std::size_t slash = path.find('/');
    std::string first = path.substr(0, slash);
    for (auto& r : roots_)
        if (r->name == first) {
            if (slash == std::string::npos) return r.get();
            if (SceneObject* o = r->Find(path.substr(slash + 1))) return o;
        }
    return nullptr;
}

SceneObject* Scene::FindWithTag(const std::string& tag) const {
    SceneObject* found = nullptr;
    for (auto& r : roots_) {
        r->ForEachInTree([&](SceneObject& o) {
            // The tree walk cannot be stopped early, so the test on found keeps the first active
            // match.
            if (!found && o.activeInHierarchy() && o.tag == tag) found = &o;
        });
        if (found) break;
    }
    return found;
}

}  // namespace engine
