// The engine's tests run with every engine type registered, as the game starts.
#include "engine/app/EngineTypes.h"
#include "engine/core/TypeRegistry.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    engine::RegisterEngineTypes(engine::TypeRegistry::Shared());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
