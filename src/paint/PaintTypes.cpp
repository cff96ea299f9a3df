/*
 * Registers the painting components with the type registry. The names are plain strings, separate
 * from the class names, so renaming a class leaves its registered name as it was until the string
 * is changed too.
 */
#include "paint/PaintTypes.h"

#include "engine/core/TypeRegistry.h"
#include "paint/CanvasPreset.h"
#include "paint/Line.h"
#include "paint/LineCreator.h"
#include "paint/MeshCanvas.h"
#include "paint/PaintSandbox.h"
#include "paint/PlaneAnim.h"
#include "paint/TexCamera.h"

void RegisterPaintTypes(engine::TypeRegistry& types) {
    types.Component<CanvasPreset>("CanvasPreset");
    types.Component<Line>("Line");
    types.Component<LineCreator>("LineCreator");
    types.Component<MeshCanvas>("MeshCanvas");
    types.Component<PaintSandbox>("PaintSandbox");
    types.Component<PlaneAnim>("PlaneAnim");
    types.Component<TexCamera>("TexCamera");
}
