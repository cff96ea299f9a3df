#pragma once
// Per-renderer shader inputs drawn on top of the renderer's materials.

#include "engine/render/ShaderParameters.h"

namespace engine {

/// Parameters one renderer sets over its materials' own without changing the shared materials.
class MaterialPropertyBlock : public ShaderParameters {};

}  // namespace engine
