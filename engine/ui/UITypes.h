#pragma once

namespace engine {

class TypeRegistry;

/// Adds the canvas, its rectangles and its widgets.
void RegisterUITypes(TypeRegistry& types);

}  // namespace engine
