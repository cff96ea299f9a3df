// Writes a store like the game's into the folder given, for the store target's seed corpus.

#include "engine/store/Store.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: store_seed DATA_DIR\n");
        return 2;
    }
    engine::Store store(argv[1]);
    store.SetInt("levelNumber", 3);
    store.SetInt("tutorialWasDisplayed", 1);
    return store.IsPersistent() ? 0 : 1;
}
