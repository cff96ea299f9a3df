/*
 * Forwards a component's questions about itself to the object holding it, so the accessors need an
 * attached component. The base frame hooks only raise a shared flag, which shows that a call
 * reached no override.
 */
#include "engine/core/Component.h"

#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

namespace detail {
bool baseHookCalled = false;
}

Transform& Component::transform() const { return object_->transform(); }
const std::string& Component::name() const { return object_->name; }
const std::string& Component::tag() const { return object_->tag; }
bool Component::CompareTag(const std::string& t) const { return object_->tag == t; }

void Component::SetEnabled(bool enabled) {
    if (object_ && object_->scene()) {
        // Within a scene the change goes through the scene; otherwise only the flag is stored.
        object_->scene()->SetEnabled(*this, enabled);
    } else {
        enabled_ = enabled;
    }
}

const std::string& Component::typeName() const {
    static const std::string unknown = "Component";
    // typeid(*this) yields the derived type, so each component finds its own registration.
    const TypeRegistry::ComponentType* t = TypeRegistry::Shared().Find(typeid(*this));
    return t ? t->name : unknown;
}

void Component::FixedUpdate() { detail::baseHookCalled = true; }
void Component::Update() { detail::baseHookCalled = true; }
void Component::LateUpdate() { detail::baseHookCalled = true; }

}  // namespace engine
