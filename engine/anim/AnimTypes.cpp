/*
 * Registers the two animation component types under the names "Animation" and "Animator", giving
 * each its type.
 */
#include "engine/anim/AnimTypes.h"

#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

void RegisterAnimTypes(TypeRegistry& types) {
    types.Component<Animation>("Animation");
    types.Component<Animator>("Animator");
}

}  // namespace engine
