#pragma once

namespace engine {

class TypeRegistry;

/// Adds the frame step that runs routines and timed continuations.
void RegisterAsyncTypes(TypeRegistry& types);

}  // namespace engine
