#pragma once
// The shared vocabulary of level content: the per-level configuration record and the enums.

#include "engine/core/Asset.h"
#include "engine/core/EnumNames.h"
#include "engine/core/Ref.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {
class Texture2D;
}
class GameplayBase;

namespace Game::Config {
/// A level's kind of play.
enum class LevelGameplayEnum : std::int32_t { Runner = 0, HideNSeek = 1 };
}  // namespace Game::Config

enum class PuzzlePartTypeEnum : std::int32_t { None = 0, Ball = 1, Bucket = 2, Block = 3, Mask = 4, GoodItem = 5, BadItem = 6 };
enum class ColorEnum : std::int32_t { WhiteColor = 0 };
enum class PlayerStateEnum : std::int32_t {
    None = 0,
    Idle = 1,
    Running = 2,
    FallingToWin = 3,
    FallingHigh = 4,
    FallingBack = 5,
    Dancing = 6
};
enum class TutorialStepEnum : std::int32_t { None = 0, Select = 1, Cut = 2, Swipe = 3 };

namespace Game::State {
/// Why a level ended; also the key of a camera framing.
enum class EndLevelReasonEnum : std::int32_t {
    None = 0,
    Success = 1,
    Runner = 2,
    BentEndLevel = 3,
    BentFalling = 4,
    BentGameplay = 5,
    MissingBentFalling = 6,
    Obstacle = 7,
    FallingHigh = 8
};
}  // namespace Game::State

CONTORT_ENUM_NAMES(Game::Config::LevelGameplayEnum, {Game::Config::LevelGameplayEnum::Runner, "Runner"},
                   {Game::Config::LevelGameplayEnum::HideNSeek, "HideNSeek"});
CONTORT_ENUM_NAMES(PuzzlePartTypeEnum, {PuzzlePartTypeEnum::None, "None"}, {PuzzlePartTypeEnum::Ball, "Ball"},
                   {PuzzlePartTypeEnum::Bucket, "Bucket"}, {PuzzlePartTypeEnum::Block, "Block"},
                   {PuzzlePartTypeEnum::Mask, "Mask"}, {PuzzlePartTypeEnum::GoodItem, "GoodItem"},
                   {PuzzlePartTypeEnum::BadItem, "BadItem"});
CONTORT_ENUM_NAMES(ColorEnum, {ColorEnum::WhiteColor, "WhiteColor"});
CONTORT_ENUM_NAMES(PlayerStateEnum, {PlayerStateEnum::None, "None"}, {PlayerStateEnum::Idle, "Idle"},
                   {PlayerStateEnum::Running, "Running"}, {PlayerStateEnum::FallingToWin, "FallingToWin"},
                   {PlayerStateEnum::FallingHigh, "FallingHigh"}, {PlayerStateEnum::FallingBack, "FallingBack"},
                   {PlayerStateEnum::Dancing, "Dancing"});
CONTORT_ENUM_NAMES(TutorialStepEnum, {TutorialStepEnum::None, "None"}, {TutorialStepEnum::Select, "Select"},
                   {TutorialStepEnum::Cut, "Cut"}, {TutorialStepEnum::Swipe, "Swipe"});
CONTORT_ENUM_NAMES(Game::State::EndLevelReasonEnum, {Game::State::EndLevelReasonEnum::None, "None"},
                   {Game::State::EndLevelReasonEnum::Success, "Success"},
                   {Game::State::EndLevelReasonEnum::Runner, "Runner"},
                   {Game::State::EndLevelReasonEnum::BentEndLevel, "BentEndLevel"},
                   {Game::State::EndLevelReasonEnum::BentFalling, "BentFalling"},
                   {Game::State::EndLevelReasonEnum::BentGameplay, "BentGameplay"},
                   {Game::State::EndLevelReasonEnum::MissingBentFalling, "MissingBentFalling"},
                   {Game::State::EndLevelReasonEnum::Obstacle, "Obstacle"},
                   {Game::State::EndLevelReasonEnum::FallingHigh, "FallingHigh"});

/// A puzzle piece of a level record (carried, not read).
struct PuzzlePart {
    PuzzlePartTypeEnum puzzlePartType = PuzzlePartTypeEnum::None;
    ColorEnum color = ColorEnum::WhiteColor;
    std::int32_t location = 0;
    void Reflect(engine::FieldVisitor& v);
};

/// A colour step with its texture (a data shape only).
struct LevelStep {
    ColorEnum color = ColorEnum::WhiteColor;
    std::shared_ptr<engine::Texture2D> texture;
    void Reflect(engine::FieldVisitor& v);
};

/// One level's configuration, loaded from "LevelConfig/LevelNNNNN".
class LevelConfig : public engine::Asset {
public:
    Game::Config::LevelGameplayEnum LevelGameplay = Game::Config::LevelGameplayEnum::Runner;  ///< The level's kind of play.
    std::vector<PuzzlePart> puzzleParts;                      ///< Carried by the record.
    std::vector<engine::Ref<GameplayBase>> gameplaySections;  ///< Carried; the played sections are the folder's templates.

    void Reflect(engine::FieldVisitor& v) override;

    /// "Level" + the id left-filled with zeros to five digits (longer ids in full).
    static std::string ConfigName(int levelId);
};
