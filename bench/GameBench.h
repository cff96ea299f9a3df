#pragma once

/// Registers BM_LevelFrames/N for every place N in the shipped level list (the game is started
/// once, headless, to read the list). Call before the benchmarks run, with the types registered.
void RegisterLevelFrames();
