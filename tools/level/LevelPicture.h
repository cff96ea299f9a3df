#pragma once
// A top-down picture of a level, for a designer to look at instead of reading coordinates.

#include "LevelBuilder.h"

#include <string>

namespace level {

/// Draws a level's plan as a PNG: the track left to right (start at the left, the runner's
/// left side at the top), sections by colour, obstacles, items, end zones and the way through.
class LevelPicture {
public:
    static constexpr int kPixelsPerUnit = 8;

    /// Writes `file`; throws std::runtime_error when it cannot be written.
    static void Write(const LevelPlan& plan, const std::string& file);
};

}  // namespace level
