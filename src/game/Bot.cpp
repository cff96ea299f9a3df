#include "game/Bot.h"

#include "curves/ContortAlong.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RaycastHit.h"
#include "engine/ui/Button.h"
#include "game/GameManager.h"
#include "game/PerfectHand.h"
#include "game/Tags.h"
#include "game/state/EndLevelState.h"
#include "game/state/HideNSeekState.h"
#include "game/state/StartLevelState.h"
#include "game/state/StateMachine.h"
#include "items/Cutter.h"
#include "player/PlayerController.h"
#include "sections/BentGameplay.h"

#include <cmath>
#include <ctime>
#include <iostream>
#include <memory>
#include <optional>

namespace {

constexpr float kLanes[] = {0.0f, -1.3f, 1.3f, -2.0f, 2.0f};
// A blade over a bent section cuts the side of the body that rises towards it: about half-way
// to a fall. Leaning away by a quarter of the fall's margin while it passes keeps room on both sides.
constexpr float kBentLean = 0.025f;       // balance offset (rate) held away from a passing blade
constexpr float kBladeHeight = 1.9f;      // blades hang this high over the contortion
constexpr float kBladeLookAhead = 2.5f;   // units ahead (a second of the section's pace) a player watches
constexpr float kBladePassed = 0.5f;      // a blade this far behind the body's middle has passed it
constexpr float kBladeMiddle = 0.25f;     // a moving blade this near the middle threatens neither side more
constexpr float kNearLane = 0.6f;         // a runner this near its lane is close enough while the way is clear
constexpr float kClearAhead = 9.0f;       // ... clear this far ahead (units)
constexpr const char* kPageButtons[] = {"HUD/LevelCompletedPage/Next", "HUD/TryAgainPage/Retry"};

/// The game's own input, as the mouse would feed it.
class ScreenFinger : public Finger {
public:
    void Down(engine::Vector2 position) override { engine::Input::PointerDown(position); }
    void Move(engine::Vector2 position) override { engine::Input::PointerMove(position); }
    void Up(engine::Vector2 position) override { engine::Input::PointerUp(position); }
    void Click(const std::string& button) override {
        if (engine::Scene* scene = engine::Scene::current()) engine::Button::ClickByPath(*scene, button);
    }
};

bool HarmAt(engine::Vector3 from, float x, float dz) {
    // Something harmful in the way of the body: its width, at knee, waist and head height (a
    // guillotine's blade can hang anywhere between). Walls block; blades are triggers that cut.
    for (float height : {-1.3f, -0.6f, 0.05f}) {
        const engine::Vector3 at(x, from.y + height, from.z + dz);
        for (engine::Collider* c : engine::Physics::OverlapSphere(at, 0.45f)) {
            engine::SceneObject& object = c->sceneObject();
            if (object.CompareTag(Tags::WallObstacleTag) || object.GetComponent<Cutter>()) return true;
        }
    }
    return false;
}

bool NoFloorAt(engine::Vector3 from, float x, float dz) {
    engine::RaycastHit hit;
    return !engine::Physics::Raycast(engine::Vector3(x, from.y, from.z + dz), engine::Vector3(0, -1, 0), 6.0f, hit,
                                     engine::QueryTriggerInteraction::Ignore);
}

bool BlockedAt(engine::Vector3 from, float x, float ahead) {
    for (float dz = 0.4f; dz <= ahead; dz += 0.5f)
        if (HarmAt(from, x, dz)) return true;
    // A floor under the lane a few steps on?
    for (float dz = 1.0f; dz <= ahead; dz += 1.5f)
        if (NoFloorAt(from, x, dz)) return true;
    return false;
}

/// Sideways place of the nearest pickup (worn item or pole part) ahead, if one is in reach.
std::optional<float> PickupAhead(engine::Vector3 from, float ahead) {
    std::optional<float> best;
    for (float dz = 1.0f; dz <= ahead && !best; dz += 1.0f)
        for (engine::Collider* c : engine::Physics::OverlapSphere(engine::Vector3(0.0f, from.y, from.z + dz), 2.6f)) {
            engine::SceneObject& object = c->sceneObject();
            if (!object.activeInHierarchy()) continue;
            if (!object.CompareTag(Tags::PickupItemTag) && !object.CompareTag(Tags::PolePartTag)) continue;
            const float x = object.transform().position().x;
            if (!best || std::abs(x - from.x) < std::abs(*best - from.x)) best = x;
        }
    return best;
}

/// How far on (units, up to `horizon`) the way to the lane at `to` is clear for a runner at
/// `from` that starts to cross over `late` units on and crosses at half its running speed.
float ClearWay(engine::Vector3 from, float to, float late, float horizon) {
    for (float dz = 0.4f; dz <= horizon; dz += 0.5f) {
        float x = from.x;
        if (dz > late) {
            const float crossed = 0.5f * (dz - late);
            x = to > from.x ? std::min(to, from.x + crossed) : std::max(to, from.x - crossed);
        }
        if (HarmAt(from, x, dz) || NoFloorAt(from, x, dz)) return dz;
    }
    return horizon;
}

}  // namespace

Bot::Bot(std::optional<HumanHand::Pace> human, std::uint32_t seed) : finger_(std::make_unique<ScreenFinger>()) {
    if (human)
        hand_ = std::make_unique<HumanHand>(*finger_, *human, seed, HumanHand::Spread::Person());
    else
        hand_ = std::make_unique<PerfectHand>(*finger_);
}

Bot::~Bot() {
    if (levelOpen_ && results)
        *results << "level " << levelIndex_ + 1 << " (id " << levelId_ << "): unfinished at frame " << lastFrame_
                 << std::endl;
}

namespace {

double ThreadMilliseconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

}  // namespace

void Bot::Apply(int frame) {
    const double before = ThreadMilliseconds();
    ReportLevel(frame);
    hand_->Act(Decide(frame), frame);
    thinkingMs += ThreadMilliseconds() - before;
}

void Bot::ReportLevel(int frame) {
    lastFrame_ = frame;
    GameManager* gm = GameManager::Instance();
    if (!gm || !gm->stateMachine()) return;
    const Game::State::State* state = gm->stateMachine()->currentState();
    if (!state) return;
    if (state == gm->EndLevelState()) {
        if (!levelOpen_) return;
        levelOpen_ = false;
        if (!results) return;
        // The level ended in the last frame's updates, after this bot had fed its input.
        *results << "level " << levelIndex_ + 1 << " (id " << levelId_ << "): ";
        const auto reason = gm->EndLevelState()->endLevelReason;
        if (reason == Game::State::EndLevelReasonEnum::Success)
            *results << "won at frame " << frame - 1 << std::endl;
        else
            *results << "lost at frame " << frame - 1 << " (" << engine::EnumName(reason) << ")" << std::endl;
    } else if (!levelOpen_ && state != gm->StartLevelState()) {
        levelOpen_ = true;
        lane_ = 0.0f;  // a new level starts on the middle of its track, whatever lane the last one ended in
        levelIndex_ = gm->levelNumber;
        levelId_ = levelIndex_ >= 0 && levelIndex_ < static_cast<int>(gm->levels.size()) ? gm->levels[levelIndex_] : -1;
    }
}

Intent Bot::Decide(int frame) {
    engine::Scene* scene = engine::Scene::current();
    if (!scene || !GameManager::Instance() || frame < 5) return {};
    for (const char* path : kPageButtons)
        if (engine::SceneObject* button = scene->Find(path); button && button->activeInHierarchy())
            return PagePolicy(path);
    if (auto* bent = dynamic_cast<BentGameplay*>(GameManager::CurrentGameplay()); bent && bent->spline)
        return BentPolicy(*bent);
    PlayerController* player = GameManager::Player();
    if (!player || !player->characterIsActive) return {Intent::Kind::Lift};
    GameManager* gm = GameManager::Instance();
    if (gm->stateMachine() && gm->stateMachine()->currentState() == gm->hideNSeekState()) return WalkPolicy();
    return RunnerPolicy(*player);
}

Intent Bot::PagePolicy(const char* button) {
    // Look at the page a moment, then go on (or try again).
    if (++pageFrames_ <= 45) return {Intent::Kind::Page};
    pageFrames_ = 0;
    Intent click(Intent::Kind::Click);
    click.button = button;
    return click;
}

Intent Bot::BentPolicy(const BentGameplay& bent) const {
    // Push the balance back towards where it should be, from whichever side it drifts: only the
    // side of the press point counts. That is the balance point, or a little towards the side
    // away from a blade about to pass over the body, which cuts the side that rises. A hand that
    // acts late judges where the balance will be by then, from the pushes it has already decided
    // on and the drift (both speeds a player learns by feel). A decision then waits a moment
    // before the finger carries it out: a frame more, in which the push the finger will be
    // holding goes on.
    const ContortAlong& contortion = *bent.spline;
    const float push = 1.0f / (30.0f * contortion.DurationInSecond);
    const float drift = contortion.Rate() < ContortAlong::rateStart ? -push / 5.0f : push / 5.0f;
    const int committed = hand_->CommittedSide(Intent::Kind::Push);
    const float wait = hand_->Lag() > 0 ? 1.0f : 0.0f;
    const float rate = contortion.Rate() + push * static_cast<float>(committed) +
                       drift * (static_cast<float>(hand_->Lag()) + wait) +
                       push * wait * static_cast<float>((committed > 0) - (committed < 0));
    const float aim = ContortAlong::rateStart + kBentLean * static_cast<float>(BladeSideAhead(bent));
    return Intent(Intent::Kind::Push, rate < aim ? 1 : -1);
}

int Bot::BladeSideAhead(const BentGameplay& bent) {
    // The nearest blade over the contortion that has not passed the body yet, as the player
    // sees it: on the right (+1), the left (-1), or none near or over the middle (0).
    if (!bent.contortionist) return 0;
    const engine::Vector3 body = bent.contortionist->transform().position();
    const engine::Vector3 around = body + engine::Vector3(0.0f, kBladeHeight, 0.5f * kBladeLookAhead);
    float nearest = kBladeLookAhead;
    int side = 0;
    for (engine::Collider* c : engine::Physics::OverlapSphere(around, 0.5f * kBladeLookAhead + 1.0f)) {
        const Cutter* cutter = c->sceneObject().GetComponent<Cutter>();
        if (!cutter || cutter->alreadyCut || !c->sceneObject().activeInHierarchy()) continue;
        const engine::Vector3 at = c->sceneObject().transform().position();
        const float dz = at.z - body.z;
        if (dz < -kBladePassed || dz > nearest) continue;
        nearest = std::max(dz, 0.0f);
        const float dx = at.x - body.x;
        side = std::abs(dx) < kBladeMiddle ? 0 : (dx > 0.0f ? 1 : -1);
    }
    return side;
}

Intent Bot::RunnerPolicy(const PlayerController& player) {
    // The first touch starts the run; then the finger steers towards the chosen lane. A hand
    // that acts late looks further ahead, and steers by where the runner will be once its
    // finger has done what it already decided (and the frame a new decision waits for the
    // finger): past the lane it lets go rather than turn back. Such a hand cannot make a small
    // correction (its shortest swerve is a press long), so near the lane on a way that stays
    // clear it leaves the runner where it is.
    engine::Vector3 at = player.transform().position();
    const int lag = hand_->Lag();
    const float late = player.speed * static_cast<float>(lag + 3) / 30.0f;
    lane_ = lag > 0 ? ChooseOpenLane(at, late) : ChooseLane(at, 7.0f);
    const float dx = lane_ - at.x;
    if (lag > 0 && std::abs(dx) < kNearLane && ClearWay(at, at.x, late, kClearAhead) >= kClearAhead)
        return Intent(Intent::Kind::Steer, 0);
    const float sideways = 0.5f * player.speed / 30.0f;  // per frame, at full steer
    const int committed = hand_->CommittedSide(Intent::Kind::Steer);
    const float wait = lag > 0 ? static_cast<float>((committed > 0) - (committed < 0)) : 0.0f;
    float dxThen = dx - sideways * (static_cast<float>(committed) + wait);
    if (dxThen * dx < 0.0f) dxThen = 0.0f;
    return Intent(Intent::Kind::Steer, std::abs(dxThen) < 0.15f ? 0 : (dxThen > 0 ? 1 : -1));
}

Intent Bot::WalkPolicy() {
    // On foot: the finger held off the press point the way to walk, lifted to stand still.
    std::optional<engine::Vector2> walk = hideNSeek_.Steer();
    if (!walk) return {Intent::Kind::Lift};
    Intent intent(Intent::Kind::Walk);
    intent.direction = *walk;
    return intent;
}

float Bot::ChooseOpenLane(engine::Vector3 from, float late) const {
    // Stay while the lane is clear well beyond what the lag costs; else the lane whose way there
    // stays clear furthest on, the current one unless another is clearly better.
    const float horizon = 18.0f;
    float best = lane_;
    float bestRun = ClearWay(from, lane_, late, horizon);
    if (bestRun >= 7.0f + late) return lane_;
    bestRun += 0.5f;
    for (float x : kLanes) {
        float run = ClearWay(from, x, late, horizon);
        if (run > bestRun) {
            bestRun = run;
            best = x;
        }
    }
    return best;
}

float Bot::ChooseLane(engine::Vector3 from, float ahead) const {
    // A pickup on a free way is worth the detour: worn items and pole parts are the level's point.
    if (std::optional<float> pickup = PickupAhead(from, ahead); pickup && !BlockedAt(from, *pickup, ahead)) return *pickup;
    if (!BlockedAt(from, lane_, ahead)) return lane_;
    float best = lane_;
    float bestDistance = 1e9f;
    for (float x : kLanes) {
        if (BlockedAt(from, x, ahead)) continue;
        float d = std::abs(x - from.x);
        if (d < bestDistance) {
            bestDistance = d;
            best = x;
        }
    }
    return best;
}
