#pragma once

namespace engine {
class TypeRegistry;
}

/// Adds the component that hands thread results back to the main thread.
void RegisterJobTypes(engine::TypeRegistry& types);
