#pragma once

#include "engine/core/Math.h"

#include <cstddef>
#include <span>

/// The box around a list of positions as the mesh's own bounds recalculation finds it: a
/// coordinate replaces the running one only when it is smaller (or larger), starting from the
/// first position, so a NaN counts only where it is the first position's. Boxes of consecutive
/// ranges merge into the box of the whole list, up to the sign of a zero.
struct PositionBox {
    engine::Vector3 lo{0.0f};
    engine::Vector3 hi{0.0f};
    bool nan = false;  ///< Some coordinate in the range is not a number.

    /// The box of positions[from, to). From 0 it starts at positions[0], as the whole list's box
    /// does; from further on it starts empty (infinite lo, negative infinite hi), so that it reads
    /// nothing outside its range and merges after the boxes before it. An empty list gives the
    /// zero box.
    static PositionBox Of(std::span<const engine::Vector3> positions, std::size_t from, std::size_t to);
    /// Takes in `next`, the box of a range after this one's.
    void Merge(const PositionBox& next);
    /// The largest size of any coordinate; infinity when some coordinate is not a number.
    float Largest() const;
};
