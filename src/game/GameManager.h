#pragma once
// The spine of the game: states, the player, level start, section chain, level end and clean-up.

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "game/LevelConfig.h"
#include "game/Singleton.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {
class Camera;
class RectTransform;
class SceneObject;
class Text;
class Transform;
class VirtualCamera;
}  // namespace engine

namespace Game::State {
class StateMachine;
class State;
class StartLevelState;
class EndStepState;
class EndLevelState;
class RunnerState;
class HideNSeekState;
class BentState;
class HopState;
class SwitchRunnerState;
class PuzzleState;
}  // namespace Game::State

class GameplayBase;
class PlayerController;
class BentMesh;
class Confetti;

/// The scene's central component (one instance, survives scene loads).
class GameManager : public Singleton<GameManager> {
public:
    GameManager();
    ~GameManager() override;

    engine::Ref<engine::RectTransform> center;  ///< Joystick base, handed to the runner state.
    engine::Ref<engine::RectTransform> knob;    ///< Joystick knob, handed to the runner state.
    std::vector<int> levels;                    ///< Level ids in play order.
    int levelNumber = 0;                        ///< Index into `levels`; replaced by the stored number.
    /// Index of the level to start at instead of the stored one (--level), or -1. The store's
    /// progress is left as it was until that level is completed.
    static inline int startLevelNumber = -1;
    engine::Ref<GameplayBase> currentGameplay;  ///< The section being played.
    std::vector<engine::Ref<GameplayBase>> gameplay;  ///< The level's sections by gameplayId.
    int levelActivityIter = 0;
    engine::Ref<engine::SceneObject> lineTemplate;  ///< Template that CreateLine instantiates.
    engine::Ref<BentMesh> bentMesh;             ///< The level's combinable character mesh.
    engine::Ref<engine::SceneObject> meshObject;
    std::vector<engine::Ref<engine::SceneObject>> meshCanvasList;
    engine::Ref<engine::Camera> cameraMain;     ///< The main camera (carries a CameraFollow).
    std::vector<engine::Ref<engine::SceneObject>> objectsToClean;  ///< Everything the level instantiated.
    engine::Ref<engine::VirtualCamera> vcamera;  ///< The virtual camera that follows the player.
    engine::Ref<engine::Text> fpsTM;
    float fps = 0.0f;

    // The states, created at start-up and reused for every level.
    Game::State::StartLevelState* StartLevelState() const { return startLevelState_.get(); }
    Game::State::EndStepState* EndStepState() const { return endStepState_.get(); }
    Game::State::EndLevelState* EndLevelState() const { return endLevelState_.get(); }
    Game::State::RunnerState* runnerState() const { return runnerState_.get(); }
    Game::State::HideNSeekState* hideNSeekState() const { return hideNSeekState_.get(); }
    Game::State::BentState* bentState() const { return bentState_.get(); }
    Game::State::HopState* hopState() const { return hopState_.get(); }
    Game::State::SwitchRunnerState* switchRunnerState() const { return switchRunnerState_.get(); }
    Game::State::PuzzleState* puzzleState() const { return puzzleState_.get(); }
    Game::State::StateMachine* stateMachine() const { return stateMachine_.get(); }

    /// The loaded configuration; empty between levels.
    const std::shared_ptr<LevelConfig>& CurrentLevel() const { return currentLevel_; }

    /// The player of the game manager instance.
    static PlayerController* Player();
    /// The current section of the game manager instance (may be none).
    static GameplayBase* CurrentGameplay();

    void StartNewLevel();
    std::string LoadConfig();
    void ResetLevel();
    void OnMoveToNextLevel();
    void CleanLevel();
    void IncrementLevel();
    void NextGameplay();
    void ChangeState(Game::State::State& state);
    void OnEndLevelPlayerHit(Game::State::EndLevelReasonEnum reason);
    void StartFollowCamera(engine::Transform* target, Game::State::EndLevelReasonEnum reason);
    void StopFollowCamera();
    void ChangeVirtualCamera(Game::State::EndLevelReasonEnum reason);
    void OnPlayerCollectItem(engine::SceneObject& item, const std::string& tag);
    void FireConfetti(float delay);
    /// The level just played was won: progress the store held back for a chosen start is kept now.
    void OnLevelCompleted();
    /// The template the player is made from.
    const engine::Ref<PlayerController>& PlayerTemplate() const { return hideNSeekTemplate; }
    bool TutorialWasDisplayed() const { return tutorialWasDisplayed_; }
    void SetTutorialWasDisplayed(bool value);
    bool tutorialWasDisplayed() const { return tutorialWasDisplayed_; }
    int GetNextRenderQueue();
    /// Counts level starts. A delayed report (a fall's, say) keeps the count it was made in and is
    /// dropped when the level it belongs to has been left.
    int LevelRun() const { return levelRun_; }
    /// Longest time (s) the player may fall without landing before the level is lost.
    static constexpr float kFallIntoNothingSeconds = 1.6f;
    engine::SceneObject* CreateLine();
    void DestroyLine(engine::SceneObject& activeLine);
    /// What the debug overlay and the end of a run show: level, state, section and player state;
    /// "" while no game manager has been created in this process.
    static std::string StatusLine();

    void OnCreate() override;
    void OnStart() override;
    void Update() override;
    void Reflect(engine::FieldVisitor& v) override;

private:
    static inline bool anyCreated_ = false;
    void OnFireCnfettiCompleted();
    void StartRunnerLevel(const std::string& configName);
    void StartHideNSeekLevel(const std::string& configName);
    void LoadLevelTemplates(const std::string& configName);
    /// The common end of both level starts: HUD pages, camera placement and framing.
    void FinishLevelStart(const std::string& configName);
    static std::vector<engine::SceneObject*> LoadAllLevelTemplates(const std::string& configName);
    void CleanAndStartLevel();
    /// Every change of the current section goes through here, so the trace sees it.
    void SetCurrentGameplay(engine::Ref<GameplayBase> section);
    /// Ends the level as a loss when the player has been falling onto nothing for too long.
    void WatchForEndlessFall();

    std::unique_ptr<Game::State::StateMachine> stateMachine_;
    std::unique_ptr<Game::State::StartLevelState> startLevelState_;
    std::unique_ptr<Game::State::EndStepState> endStepState_;
    std::unique_ptr<Game::State::EndLevelState> endLevelState_;
    std::unique_ptr<Game::State::RunnerState> runnerState_;
    std::unique_ptr<Game::State::HideNSeekState> hideNSeekState_;
    std::unique_ptr<Game::State::PuzzleState> puzzleState_;
    std::unique_ptr<Game::State::BentState> bentState_;
    std::unique_ptr<Game::State::HopState> hopState_;
    std::unique_ptr<Game::State::SwitchRunnerState> switchRunnerState_;
    engine::Ref<PlayerController> hideNSeekTemplate;
    int renderQueue = 0;
    bool tutorialWasDisplayed_ = false;
    std::shared_ptr<LevelConfig> currentLevel_;
    engine::Ref<Confetti> confetti;
    engine::Ref<PlayerController> playerController;
    std::recursive_mutex lock_;
    int levelRun_ = 0;
    bool holdStoredLevel_ = false;  ///< A chosen start level is not stored until it is completed.
    float fallingFor_ = 0.0f;  ///< Seconds the active player has been falling without landing.
};
