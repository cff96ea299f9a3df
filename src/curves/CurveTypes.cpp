/*
 * Registers three component types with the caller's registry, each under a string that matches its
 * C++ class name.
 */
#include "curves/CurveTypes.h"

#include "curves/ContortAlong.h"
#include "curves/MeshBender.h"
#include "curves/Spline.h"
#include "engine/core/TypeRegistry.h"

void RegisterCurveTypes(engine::TypeRegistry& types) {
    types.Component<ContortAlong>("ContortAlong");
    types.Component<MeshBender>("MeshBender");
    types.Component<Spline>("Spline");
}
