// The game's tests run with everything the game registers, as it starts.
#include "engine/core/TypeRegistry.h"
#include "game/ContortGame.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    RegisterContortTypes(engine::TypeRegistry::Shared());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
