#pragma once

namespace engine {
class TypeRegistry;
}

/// Adds the spline and the components that bend meshes along it.
void RegisterCurveTypes(engine::TypeRegistry& types);
