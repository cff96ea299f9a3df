#pragma once
// The level list a scene's game manager plays, read without starting the game.

#include <string>
#include <vector>

/// Reads `GameManager.levels` out of a scene file.
class LevelList {
public:
    /// The level ids of the scene at `scenePath` (resource path); false with a one-line `error`
    /// when the scene does not load or has no game manager.
    static bool Read(const std::string& scenePath, std::vector<int>& levels, std::string& error);
};
