/*
 * Registers this module's components by name; the camera stages are not components and come from
 * CameraStage::Create instead.
 */
#include "engine/vcam/VcamTypes.h"

#include "engine/core/TypeRegistry.h"
#include "engine/vcam/CameraBrain.h"
#include "engine/vcam/SightLine.h"
#include "engine/vcam/VirtualCamera.h"

namespace engine {

void RegisterVcamTypes(TypeRegistry& types) {
    types.Component<CameraBrain>("CameraBrain");
    types.Component<SightLine>("SightLine");
    types.Component<VirtualCamera>("VirtualCamera");
}

}  // namespace engine
