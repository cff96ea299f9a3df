#pragma once
// Which sides of a character controller touched something during its last move.

namespace engine {

/// Bit set returned by CharacterController::Move.
enum class CollisionFlags : int {
    None = 0,
    Sides = 1,  ///< Touched something beside the capsule (walls, too-steep slopes).
    Above = 2,  ///< Touched something above (ceilings).
    Below = 4,  ///< Touched something below (ground); this is what makes the controller grounded.
};

constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
    return static_cast<CollisionFlags>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr CollisionFlags operator&(CollisionFlags a, CollisionFlags b) {
    return static_cast<CollisionFlags>(static_cast<int>(a) & static_cast<int>(b));
}
constexpr CollisionFlags& operator|=(CollisionFlags& a, CollisionFlags b) { return a = a | b; }
/// True when `flags` holds every bit of `bit`.
constexpr bool HasFlag(CollisionFlags flags, CollisionFlags bit) {
    return bit != CollisionFlags::None && (flags & bit) == bit;
}

}  // namespace engine
