/*
 * Lists the fields that every drawn element shares for reflection.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/Field.h"

namespace engine {

void Graphic::Reflect(FieldVisitor& v) {
    v("color", color);
    v("raycastTarget", raycastTarget);
}

}  // namespace engine
