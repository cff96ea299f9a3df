#pragma once
// Behaviour attached to a scene object; the engine calls its hooks at fixed moments of a frame.

#include "engine/core/Object.h"
#include "engine/core/Ref.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class SceneObject;
class Transform;
class Scene;
class FieldVisitor;
class Collider;
struct Collision;
struct ControllerColliderHit;

/// Base of every component. Hooks are optional; override only what the component needs and
/// never call the base hook from an override (the engine uses it to learn which hooks are unused).
class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;

    SceneObject& sceneObject() const { return *object_; }
    Transform& transform() const;
    /// Name of the component's object.
    const std::string& name() const;
    const std::string& tag() const;
    bool CompareTag(const std::string& tag) const;

    /// Behaviour switch; a disabled component gets no frame hooks.
    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    /// Enabled and on an object that is active in the hierarchy (and OnEnable has run).
    bool isActiveAndEnabled() const { return enabledCalled_; }

    /// Registered type name (as written in level data).
    const std::string& typeName() const;

    /// The serialised fields, listed once for loading, cloning and printing.
    virtual void Reflect(FieldVisitor& visitor) {}

    template <class T> T* GetComponent() const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T> T* GetComponentInParent() const;

    /// Counts object deactivations and the destruction; routines started before a change stop.
    std::uint32_t routineEpoch() const { return routineEpoch_; }

    // Hooks, in the order the frame calls them.
    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnStart() {}
    virtual void FixedUpdate();
    virtual void Update();
    virtual void LateUpdate();
    virtual void OnTriggerEnter(Collider& other) {}
    virtual void OnTriggerExit(Collider& other) {}
    virtual void OnCollisionEnter(const Collision& collision) {}
    virtual void OnControllerHit(const ControllerColliderHit& hit) {}
    virtual void OnPreCull() {}
    virtual void OnPreRender() {}
    virtual void OnPostRender() {}
    virtual void OnDestroy() {}

private:
    friend class Scene;
    friend class SceneObject;

    SceneObject* object_ = nullptr;
    bool enabled_ = true;
    bool created_ = false;        // OnCreate has run
    bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not since
    bool started_ = false;
    bool startQueued_ = false;
    std::uint8_t hooksSeen_ = 0;  // frame hooks already called once (their use is known)
    std::uint8_t listed_ = 0;     // the scene's lists holding it (hook bits, and one for waiting to join)
    std::uint32_t routineEpoch_ = 0;
    std::uint32_t startSlot_ = 0;  // index in the scene's pending starts while startQueued_
};

}  // namespace engine

#include "engine/core/SceneObject.h"

namespace engine {
template <class T> T* Component::GetComponent() const { return object_->GetComponent<T>(); }
template <class T> T* Component::GetComponentInChildren(bool includeInactive) const {
    return object_->GetComponentInChildren<T>(includeInactive);
}
template <class T> std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
    return object_->GetComponentsInChildren<T>(includeInactive);
}
template <class T> T* Component::GetComponentInParent() const { return object_->GetComponentInParent<T>(); }
}  // namespace engine
