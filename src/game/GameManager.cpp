/*
 * Runs a level from start to clean-up on top of a state machine whose states are built once and
 * reused. StartNewLevel picks the configuration, clones the level's templates, sorts and links the
 * sections, and enters the state for that kind of play. Update then drives the current state and
 * watches for a fall without a landing. A restart or a move onward cleans the level and returns to
 * the start state. The current section, the level index and the hold on stored progress are shared
 * by nearly all of these steps.
 */
#include "game/GameManager.h"

#include "engine/analytics/Analytics.h"
#include "engine/assets/Resources.h"
#include "engine/async/Routine.h"
#include "engine/core/Field.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/render/Camera.h"
#include "engine/store/Store.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/vcam/FollowOffsetBody.h"
#include "engine/vcam/TrackedOffsetAim.h"
#include "engine/vcam/VirtualCamera.h"
#include "game/Tags.h"
#include "game/state/BentState.h"
#include "game/state/EndLevelState.h"
#include "game/state/EndStepState.h"
#include "game/state/HideNSeekState.h"
#include "game/state/HopState.h"
#include "game/state/PuzzleState.h"
#include "game/state/RunnerState.h"
#include "game/state/StartLevelState.h"
#include "game/state/StateMachine.h"
#include "game/state/SwitchRunnerState.h"
#include "player/CameraFollow.h"
#include "player/PlayerController.h"
#include "sections/BentGameplay.h"
#include "sections/BentMesh.h"
#include "sections/GameplayBase.h"
#include "ui/Confetti.h"
#include "ui/Feedback.h"
#include "ui/HUD.h"

#include <algorithm>
#include <nlohmann/json.hpp>

using Game::State::EndLevelReasonEnum;

namespace {
// Keys under which progress and the tutorial flag are kept between runs. Changing either string
// makes OnStart fall back to its default of 0, as if nothing had been saved.
constexpr const char* kLevelNumberKey = "levelNumber";
constexpr const char* kTutorialKey = "tutorialWasDisplayed";
}  // namespace

// Constructor and destructor are defined here because the header only forward-declares the state
// classes, and unique_ptr needs the complete types to delete them.
GameManager::GameManager() = default;
GameManager::~GameManager() = default;

// Null both when no manager exists and when the manager has no player, so callers need just one
// check.
PlayerController* GameManager::Player() {
    GameManager* gm = Instance();
    return gm ? gm->playerController.get() : nullptr;
}

GameplayBase* GameManager::CurrentGameplay() {
    GameManager* gm = Instance();
    return gm ? gm->currentGameplay.get() : nullptr;
}

void GameManager::OnCreate() {
    Singleton<GameManager>::OnCreate();
    engine::KeepAcrossSceneLoads(sceneObject());
    // Every level's configuration and templates are read at start-up: a level's start only
    // clones them, so no frame parses files (a few milliseconds a level here, more on a phone).
    // What fails to read is reported when its level starts.
    for (int id : levels) {
        const std::string configName = LevelConfig::ConfigName(id);
        std::string error;
        engine::Resources::LoadAsset(typeid(LevelConfig), "LevelConfig/" + configName, error);
        engine::Resources::Preload("Levels/" + configName);
    }
    anyCreated_ = true;
}

// The level shown is the zero-based index, so the third level in the list reads "level 2". Section
// and player parts are added only when present. Since anyCreated_ is not cleared here, a process
// that once had a manager reports "no game manager" after losing it, instead of an empty string.
std::string GameManager::StatusLine() {
    if (!anyCreated_) return {};
    GameManager* gm = Instance();
    if (!gm || !gm->stateMachine_) return "no game manager";
    std::string text = "level " + std::to_string(gm->levelNumber) + ", state " +
                       Game::State::StateMachine::NameOf(gm->stateMachine_->currentState());
    if (GameplayBase* section = gm->currentGameplay.get())
        text += ", section " + std::to_string(section->gameplayId) + " (" + section->typeName() + ")";
    if (PlayerController* player = gm->playerController.get())
        text += ", player " + engine::EnumName(player->playerState);
    return text;
}

// Builds everything a level needs, then starts the first state. Initialize must stay last:
// StartNewLevel uses the runner and hide-and-seek states and the player, so they have to exist
// before any state can begin a level.
void GameManager::OnStart() {
    engine::Application::targetFrameRate = 30;
    levelNumber = engine::Store::Instance().GetInt(kLevelNumberKey, 0);
    if (levelNumber < 0) {
        // Nothing writes a negative number; a damaged store must not index before the list.
        engine::Log::Info("GameManager: stored level number " + std::to_string(levelNumber) + " is negative; starting at 0");
        levelNumber = 0;
    }
    // The comparison includes 0 because that is a valid index, while -1 means no choice was made.
    // The override comes after the store is read, so it wins, and the hold keeps StartNewLevel
    // from overwriting the saved number.
    if (startLevelNumber >= 0) {
        levelNumber = startLevelNumber;
        holdStoredLevel_ = true;
    }
    if (HUD* hud = HUD::Instance()) {
        hud->SetResetButtonVisibility(false);
        hud->SetSliderVisibility(false);
        hud->SetStarsEnabled(false);
        hud->ShowTutorial(TutorialStepEnum::None);
        hud->SetTryAgainPageVisible(false);
        hud->SetLevelCompletedPageVisible(false);
    }
    tutorialWasDisplayed_ = engine::Store::Instance().GetInt(kTutorialKey, 0) > 0;

    using namespace Game::State;
    // Each state keeps a reference to this machine, so the machine has to be created first.
    stateMachine_ = std::make_unique<StateMachine>();
    startLevelState_ = std::make_unique<Game::State::StartLevelState>(*stateMachine_);
    endStepState_ = std::make_unique<Game::State::EndStepState>(*stateMachine_);
    endLevelState_ = std::make_unique<Game::State::EndLevelState>(*stateMachine_);
    runnerState_ = std::make_unique<RunnerState>(*stateMachine_);
    hideNSeekState_ = std::make_unique<HideNSeekState>(*stateMachine_);
    puzzleState_ = std::make_unique<PuzzleState>(*stateMachine_);
    bentState_ = std::make_unique<BentState>(*stateMachine_);
    hopState_ = std::make_unique<HopState>(*stateMachine_);
    switchRunnerState_ = std::make_unique<SwitchRunnerState>(*stateMachine_);

    runnerState_->knob = knob;
    runnerState_->center = center;

    // Despite its name, this template supplies the player for both kinds of level. The clone is
    // made once and is not added to objectsToClean, so it outlives CleanLevel; each level start
    // puts it back in place with FadeIn.
    if (hideNSeekTemplate) {
        engine::SceneObject& player = engine::Instantiate(hideNSeekTemplate->sceneObject());
        playerController = engine::Ref<PlayerController>(player.GetComponent<PlayerController>());
    } else {
        engine::Log::Info("GameManager: no player template is set; levels will run without a player");
    }
    stateMachine_->Initialize(*startLevelState_);
}

// The current state is fetched again for each call, so if HandleInput switches states, LogicUpdate
// runs on the new one. The fall check comes last and sees the outcome of both.
void GameManager::Update() {
    if (!stateMachine_ || !stateMachine_->currentState()) return;
    stateMachine_->currentState()->HandleInput();
    stateMachine_->currentState()->LogicUpdate();
    WatchForEndlessFall();
}

void GameManager::WatchForEndlessFall() {
    // Whatever put the player in the air (a fall beside an end zone, a walk off an arena's edge), a
    // fall that lands on nothing must still end the level, or the player falls forever.
    PlayerController* player = playerController.get();
    Game::State::State* state = stateMachine_->currentState();
    // The end and start states are excluded so that a fall continuing after the level is over
    // cannot end it a second time.
    bool ended = state == endLevelState_.get() || state == startLevelState_.get();
    if (ended || !player || !player->IsFallingFreely()) {
        fallingFor_ = 0.0f;
        return;
    }
    // Only an unbroken fall counts, as a single frame of not falling resets the sum above. At the
    // target of 30 frames a second, the 1.6 s limit is reached after about 48 frames.
    fallingFor_ += engine::Time::deltaTime;
    if (fallingFor_ < kFallIntoNothingSeconds) return;
    fallingFor_ = 0.0f;
    engine::Log::Info("GameManager: the player fell onto nothing; the level is lost");
    OnEndLevelPlayerHit(EndLevelReasonEnum::FallingHigh);
}

// Starts the level at levelNumber. The play state is entered only if loading produced a section;
// after a missing configuration, an unknown kind or an empty level, the machine stays in the state
// it was in and the log tells why.
void GameManager::StartNewLevel() {
    // Raised before anything can fail, so delayed reports from the previous level are recognised
    // as stale even if this start is abandoned.
    ++levelRun_;
    fallingFor_ = 0.0f;
    if (!holdStoredLevel_) engine::Store::Instance().SetInt(kLevelNumberKey, levelNumber);
    // LoadConfig may wrap levelNumber to 0, so it has to run before the number is sent to
    // analytics.
    std::string configName = LoadConfig();
    if (configName.empty()) return;
    engine::Analytics::Instance().GameStarted(std::to_string(levelNumber));
    if (!currentLevel_) {
        engine::Log::Info("GameManager: no level configuration at LevelConfig/" + configName);
        return;
    }
    switch (currentLevel_->LevelGameplay) {
        case Game::Config::LevelGameplayEnum::HideNSeek:
            StartHideNSeekLevel(configName);
            if (currentGameplay) stateMachine_->ChangeState(*hideNSeekState_);
            break;
        case Game::Config::LevelGameplayEnum::Runner:
            StartRunnerLevel(configName);
            if (currentGameplay) stateMachine_->ChangeState(*runnerState_);
            break;
        default:
            engine::Log::Info("GameManager: level " + configName + " has an unknown kind of play");
            break;
    }
}

// Returns an empty name only when there are no levels. A configuration that cannot be loaded still
// returns its name and leaves currentLevel_ empty, which StartNewLevel checks separately.
std::string GameManager::LoadConfig() {
    if (levels.empty()) {
        engine::Log::Info("GameManager: the levels list is empty; no level can start");
        return "";
    }
    // Wraps past the end of the list, which also covers a stored or chosen number that is too
    // large. With 5 levels, finishing index 4 leads to 5 here, which becomes 0.
    if (levelNumber >= static_cast<int>(levels.size())) levelNumber = 0;
    std::string configName = LevelConfig::ConfigName(levels[levelNumber]);
    currentLevel_ = engine::Resources::Load<LevelConfig>("LevelConfig/" + configName);
    return configName;
}

void GameManager::StartRunnerLevel(const std::string& configName) {
    PlayerController* player = playerController.get();
    if (player) {
        // The player is reused, so what the last level left on it must be reset: position and
        // state, collected pole parts, and lives back to 3. Hide-and-seek levels reset only
        // position and state.
        player->FadeIn(engine::Vector3(0.0f, 1.7f, 0.0f), PlayerStateEnum::Idle);
        player->ResetCollectedPolePart();
        player->numOfLives = 3;
    }
    levelActivityIter = 0;
    LoadLevelTemplates(configName);
    FinishLevelStart(configName);
}

void GameManager::StartHideNSeekLevel(const std::string& configName) {
    PlayerController* player = playerController.get();
    if (player) player->FadeIn(engine::Vector3(0.0f, 1.7f, 0.0f), PlayerStateEnum::Idle);
    levelActivityIter = 0;
    LoadLevelTemplates(configName);
    FinishLevelStart(configName);
}

// Relies on LoadLevelTemplates having set currentGameplay. A level without sections returns before
// the HUD and camera are touched, so the previous pages stay as they were.
void GameManager::FinishLevelStart(const std::string& configName) {
    if (!currentGameplay) {
        engine::Log::Info("GameManager: Levels/" + configName + " has no section; the level cannot start");
        return;
    }
    if (HUD* hud = HUD::Instance()) {
        hud->SetLevelCompletedPageVisible(false);
        hud->SetTryAgainPageVisible(false);
        hud->ResetProgress();
        hud->ShowLevel(levelNumber);
    }
    if (cameraMain) {
        cameraMain->transform().SetPosition(engine::Vector3(0.0f, 11.17f, -7.17f));
        cameraMain->transform().SetRotation(engine::Math::Euler(55.0f, 0.0f, 0.0f));
    }
    PlayerController* player = playerController.get();
    // With no player, a null target is passed, which clears the follow and look-at references
    // instead of leaving them on an old object.
    StartFollowCamera(player ? &player->transform() : nullptr, EndLevelReasonEnum::None);
    ChangeVirtualCamera(EndLevelReasonEnum::None);
}

std::vector<engine::SceneObject*> GameManager::LoadAllLevelTemplates(const std::string& configName) {
    return engine::Resources::LoadAll("Levels/" + configName);
}

// Clones each template and sorts the clones into roles: sections go into the gameplay list, and a
// BentMesh on a non-section object becomes the level's mesh. If several such meshes exist, the
// last one loaded is kept.
void GameManager::LoadLevelTemplates(const std::string& configName) {
    gameplay.clear();
    for (engine::SceneObject* tmpl : LoadAllLevelTemplates(configName)) {
        engine::SceneObject& clone = engine::Instantiate(*tmpl);
        // Recorded for every clone, whatever its role, because CleanLevel destroys only what is on
        // this list.
        objectsToClean.emplace_back(&clone);
        if (tmpl->GetComponent<GameplayBase>()) {
            gameplay.emplace_back(clone.GetComponent<GameplayBase>());
        } else if (BentMesh* mesh = clone.GetComponent<BentMesh>()) {
            bentMesh = engine::Ref<BentMesh>(mesh);
        }
    }
    // Play order comes from gameplayId, not from load order: sections loaded as 30, 10, 20 are
    // linked 10 to 20 to 30. The stable sort keeps load order between equal ids.
    std::stable_sort(gameplay.begin(), gameplay.end(), [](const engine::Ref<GameplayBase>& a, const engine::Ref<GameplayBase>& b) {
        return a->gameplayId < b->gameplayId;
    });
    for (std::size_t i = 1; i < gameplay.size(); ++i) gameplay[i - 1]->nextGameplay = gameplay[i];
    SetCurrentGameplay(gameplay.empty() ? engine::Ref<GameplayBase>() : gameplay.front());
}

void GameManager::ResetLevel() { CleanAndStartLevel(); }

void GameManager::OnMoveToNextLevel() {
    if (GameManager* gm = Instance()) gm->IncrementLevel();
    CleanAndStartLevel();
}

// Cleaning comes before the state change so the start state is entered with no section or
// configuration left from the old level.
void GameManager::CleanAndStartLevel() {
    CleanLevel();
    if (stateMachine_ && startLevelState_) stateMachine_->ChangeState(*startLevelState_);
}

// Drops all that belongs to the level while keeping the player and the states. The current section
// is cleared through SetCurrentGameplay so the trace records that play has left it.
void GameManager::CleanLevel() {
    currentLevel_.reset();
    for (auto& o : objectsToClean)
        if (o) engine::Destroy(*o);
    objectsToClean.clear();
    SetCurrentGameplay({});
    gameplay.clear();
    if (PlayerController* player = playerController.get()) {
        // Items attached to the player are destroyed separately, since the player survives the
        // level and would otherwise carry them into the next one.
        for (auto& item : player->attachedItems)
            if (item) engine::Destroy(*item);
        player->attachedItems.clear();
    }
}

void GameManager::IncrementLevel() {
    levelNumber += 1;
    if (levelNumber > static_cast<int>(levels.size())) levelNumber = 0;
}

// Follows the links made by LoadLevelTemplates. Without a current section it does nothing, so a
// call arriving after CleanLevel has no effect.
void GameManager::NextGameplay() {
    if (!currentGameplay) return;
    SetCurrentGameplay(currentGameplay->nextGameplay);
}

// Compares the old and new section by pointer and writes a trace event only when they differ.
// Clearing an already empty section therefore leaves no entry, while going from a section to none
// writes null for both fields.
void GameManager::SetCurrentGameplay(engine::Ref<GameplayBase> section) {
    GameplayBase* before = currentGameplay.get();
    currentGameplay = section;
    GameplayBase* now = currentGameplay.get();
    if (before == now) return;
    nlohmann::json e = {{"type", "section"}};
    if (now) {
        e["gameplayId"] = now->gameplayId;
        e["kind"] = now->typeName();
    } else {
        e["gameplayId"] = nullptr;
        e["kind"] = nullptr;
    }
    engine::Trace::Write(e);
}

void GameManager::ChangeState(Game::State::State& state) {
    // The mutex is recursive so that a state change which triggers another one on the same thread
    // does not deadlock.
    std::lock_guard<std::recursive_mutex> guard(lock_);
    stateMachine_->ChangeState(state);
}

// Does nothing before OnStart has created the states. The reason is stored before the switch so
// that the end state can already read it while being entered.
void GameManager::OnEndLevelPlayerHit(EndLevelReasonEnum reason) {
    if (!endLevelState_) return;
    endLevelState_->endLevelReason = reason;
    ChangeState(*endLevelState_);
}

// Follow and look-at get the same target, and the framing is then chosen by reason. A null target
// is allowed and empties both.
void GameManager::StartFollowCamera(engine::Transform* target, EndLevelReasonEnum reason) {
    if (vcamera) {
        vcamera->follow = engine::Ref<engine::Transform>(target);
        vcamera->lookAt = engine::Ref<engine::Transform>(target);
    }
    ChangeVirtualCamera(reason);
}

// Acts on the CameraFollow component of the main camera; the virtual camera's targets set by
// StartFollowCamera are left alone.
void GameManager::StopFollowCamera() {
    if (!cameraMain) return;
    if (CameraFollow* follow = cameraMain->GetComponent<CameraFollow>()) follow->StopFollow();
}

// Chooses where the camera aims and where it sits relative to its target. Reasons without a case
// of their own, None included, share the normal play framing: aim 1.94 above the target, camera
// 4.91 up and 10 behind. Success moves the camera to z 9.82, the opposite side. The two bent
// reasons change only the aim. A component of another type fails its cast and keeps its settings.
void GameManager::ChangeVirtualCamera(EndLevelReasonEnum reason) {
    if (!vcamera) return;
    using engine::Vector3;
    if (auto* aim = dynamic_cast<engine::TrackedOffsetAim*>(vcamera->aim())) {
        Vector3 offset;
        if (reason == EndLevelReasonEnum::BentGameplay)
            offset = Vector3(0.0f, 0.92f, 0.0f);
        else if (reason == EndLevelReasonEnum::BentEndLevel)
            offset = Vector3(0.0f, 0.3f, 0.79f);
        else if (reason != EndLevelReasonEnum::Success)
            offset = Vector3(0.0f, 1.94f, 0.0f);
        else
            offset = Vector3(-0.18f, 0.09f, -0.5f);
        aim->trackedObjectOffset = offset;
    }
    if (auto* body = dynamic_cast<engine::FollowOffsetBody*>(vcamera->body())) {
        body->followOffset = reason == EndLevelReasonEnum::Success ? Vector3(3.0f, 2.53f, 9.82f) : Vector3(1.25f, 4.91f, -10.0f);
    }
}

// Items with other tags are left untouched. For a diamond, the active flag is tested before it is
// cleared, so a second contact finds it inactive and gives no feedback.
void GameManager::OnPlayerCollectItem(engine::SceneObject& item, const std::string& tag) {
    if (tag != Tags::DiamondTag) return;
    // A diamond counts once, however many contacts its last frame brings.
    if (item.activeSelf()) Feedback::DiamondCollected();
    item.SetActive(false);
}

void GameManager::FireConfetti(float delay) {
    if (!confetti) {
        engine::Log::Info("GameManager: no confetti is set");
        return;
    }
    // Runs as a routine, so this call returns at once; the tap-to-continue prompt appears when the
    // confetti reports completion through the callback.
    engine::StartRoutine(*this, confetti->FireConfetti(delay, [this] { OnFireCnfettiCompleted(); }));
}

// Matters only after a chosen start level. It stores the index just completed and lifts the hold,
// so later level starts save their own number as usual.
void GameManager::OnLevelCompleted() {
    if (!holdStoredLevel_) return;
    holdStoredLevel_ = false;
    engine::Store::Instance().SetInt(kLevelNumberKey, levelNumber);
}

void GameManager::OnFireCnfettiCompleted() {
    if (endLevelState_) endLevelState_->DisplayTapToContinue(true);
}

// Stored immediately as 1 or 0, which OnStart turns back into a flag by testing for a value above
// 0.
void GameManager::SetTutorialWasDisplayed(bool value) {
    tutorialWasDisplayed_ = value;
    engine::Store::Instance().SetInt(kTutorialKey, value ? 1 : 0);
}

// Increments before returning, so the first call gives 1 and the next 2. CleanLevel does not reset
// the counter, so numbers keep rising from level to level.
int GameManager::GetNextRenderQueue() { return ++renderQueue; }

// The line is not added to objectsToClean, so CleanLevel will not remove it: the caller has to
// pass it to DestroyLine. Returns null when no template is set.
engine::SceneObject* GameManager::CreateLine() {
    if (!lineTemplate) {
        engine::Log::Info("GameManager: no line template is set");
        return nullptr;
    }
    return &engine::Instantiate(*lineTemplate);
}

void GameManager::DestroyLine(engine::SceneObject& activeLine) { engine::Destroy(activeLine); }

// Lists the fields exposed by name to a visitor. Those filled in during play, such as the player,
// the current section and the mesh, are left out. A levelNumber set this way does not last,
// because OnStart replaces it with the stored or chosen one.
void GameManager::Reflect(engine::FieldVisitor& v) {
    v("center", center);
    v("knob", knob);
    v("levels", levels);
    v("levelNumber", levelNumber);
    v("hideNSeekTemplate", hideNSeekTemplate);
    v("lineTemplate", lineTemplate);
    v("confetti", confetti);
    v("meshObject", meshObject);
    v("meshCanvasList", meshCanvasList);
    v("cameraMain", cameraMain);
    v("vcamera", vcamera);
    v("fpsTM", fpsTM);
    v("fps", fps);
}
