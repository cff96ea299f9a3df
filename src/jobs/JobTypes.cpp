/*
 * Makes the dispatcher component known to the type registry under its class name.
 */
#include "jobs/JobTypes.h"

#include "engine/core/TypeRegistry.h"
#include "jobs/ThreadAdapter.h"

void RegisterJobTypes(engine::TypeRegistry& types) {
    types.Component<ThreadAdapter>("ThreadAdapter");
}
