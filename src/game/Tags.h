/*
 * Keeps the strings by which objects and animations are recognised in one place. They are plain
 * character pointers, so `==` between two of them compares addresses; comparing the text takes a
 * std::string or strcmp.
 */
#pragma once
// Object tags and animation state names the game recognises; compared exactly.

/// Named string constants: object tags and animator parameter names.
class Tags {
public:
    static constexpr const char* BentSectionTag = "BentSection";
    static constexpr const char* BadItemTag = "BadItem";
    static constexpr const char* WallObstacleTag = "WallObstacle";
    static constexpr const char* PolePartTag = "PolePart";
    static constexpr const char* PickupItemTag = "PickupItem";
    static constexpr const char* DiamondTag = "Diamond";
    static constexpr const char* PlayerTag = "Player";
    static constexpr const char* BentPlayerTag = "BentPlayer";
    static constexpr const char* EnterGameplayTag = "EnterGameplay";
    static constexpr const char* ExitGameplayTag = "ExitGameplay";
    // The animation names begin in lower case and the tags in upper case, and an exact comparison
    // tells "running" from "Running".
    static constexpr const char* AnimationStateIdle = "idle";
    static constexpr const char* AnimationStateRunning = "running";
    static constexpr const char* AnimationStateFallingBack = "fallingBack";
    static constexpr const char* AnimationStateFallingHigh = "fallingHigh";
    static constexpr const char* AnimationStateDancing = "dancing";
    static constexpr const char* MeshPartTag = "MeshPart";
};
