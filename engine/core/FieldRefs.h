/*
 * Resolves a scene object to the Transform or component that a typed reference targets and gives
 * reference types a label, choosing the case at compile time.
 */
#pragma once
// Reference targets for component fields (needs the complete scene types).

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

template <class T>
T* RefTarget<T>::From(SceneObject* o) {
    if constexpr (std::is_same_v<T, Transform>) {
        return &o->transform();
    } else {
        // `o` is dereferenced on both branches, so callers must pass a non-null object.
        return o->GetComponent<T>();
    }
}

template <class T>
std::string FieldTraits<Ref<T>>::TypeLabel() {
    if constexpr (std::is_same_v<T, SceneObject>) {
        return "object";
    } else {
        return TypeRegistry::Shared().NameOf(typeid(T));
    }
}

}  // namespace engine
