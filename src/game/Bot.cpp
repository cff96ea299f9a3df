#include "game/Bot.h"

#include "curves/ContortAlong.h"
#include "engine/app/App.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RaycastHit.h"
#include "engine/ui/Button.h"
#include "game/GameManager.h"
#include "game/state/HideNSeekState.h"
#include "game/state/StateMachine.h"
#include "game/Tags.h"
#include "items/Cutter.h"
#include "player/PlayerController.h"
#include "sections/BentGameplay.h"

#include <cmath>
#include <memory>
#include <optional>

namespace {

const engine::Vector2 kBase(360.0f, 300.0f);
constexpr float kLanes[] = {0.0f, -1.3f, 1.3f, -2.0f, 2.0f};

[[maybe_unused]] const bool registered = [] {
    engine::App::botFactory = [] { return std::unique_ptr<engine::InputSource>(new Bot()); };
    return true;
}();

bool BlockedAt(engine::Vector3 from, float x, float ahead) {
    engine::RaycastHit hit;
    // Something harmful in the way of the body: its width, at knee, waist and head height (a
    // guillotine's blade can hang anywhere between). Walls block; blades are triggers that cut.
    for (float height : {-1.3f, -0.6f, 0.05f}) {
        for (float dz = 0.4f; dz <= ahead; dz += 0.5f) {
            const engine::Vector3 at(x, from.y + height, from.z + dz);
            for (engine::Collider* c : engine::Physics::OverlapSphere(at, 0.45f)) {
                engine::SceneObject& object = c->sceneObject();
                if (object.CompareTag(Tags::WallObstacleTag) || object.GetComponent<Cutter>()) return true;
            }
        }
    }
    // A floor under the lane a few steps on?
    for (float dz = 1.0f; dz <= ahead; dz += 1.5f)
        if (!engine::Physics::Raycast(engine::Vector3(x, from.y, from.z + dz), engine::Vector3(0, -1, 0), 6.0f, hit,
                                      engine::QueryTriggerInteraction::Ignore))
            return true;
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

}  // namespace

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

void Bot::Hold(engine::Vector2 position) {
    if (!down_) {
        engine::Input::PointerDown(position);
        down_ = true;
    } else if (position != finger_) {
        engine::Input::PointerMove(position);
    }
    finger_ = position;
}

void Bot::Release() {
    if (down_) engine::Input::PointerUp(finger_);
    down_ = false;
}

void Bot::Apply(int frame) {
    engine::Scene* scene = engine::Scene::current();
    GameManager* gm = GameManager::Instance();
    if (!scene || !gm || frame < 5) return;

    // The end pages: wait a moment, then go on (or try again).
    for (const char* path : {"HUD/LevelCompletedPage/Next", "HUD/TryAgainPage/Retry"}) {
        engine::SceneObject* button = scene->Find(path);
        if (button && button->activeInHierarchy()) {
            Release();
            if (++pageFrames_ > 45) {
                pageFrames_ = 0;
                engine::Button::ClickByPath(*scene, path);
            }
            return;
        }
    }

    if (auto* bent = dynamic_cast<BentGameplay*>(GameManager::CurrentGameplay()); bent && bent->spline) {
        // A new press at the base, then push the balance back towards its balance point, from
        // whichever side it drifts: only the side of the press point counts.
        if (!bentPlay_) {
            bentPlay_ = true;
            Release();
            return;
        }
        float rate = bent->spline->Rate();
        float push = rate < ContortAlong::rateStart ? 40.0f : -40.0f;
        if (!down_) {
            Hold(kBase);
            return;
        }
        Hold(engine::Vector2(kBase.x + push, kBase.y));
        return;
    }

    if (bentPlay_) {
        // Back to running: a fresh press at the base steers again.
        bentPlay_ = false;
        Release();
        return;
    }
    PlayerController* player = GameManager::Player();
    if (!player || !player->characterIsActive) {
        Release();
        return;
    }
    if (gm->stateMachine() && gm->stateMachine()->currentState() == gm->hideNSeekState()) {
        // On foot: a press, then the finger held off it the way to walk, lifted to stand still.
        std::optional<engine::Vector2> walk = hideNSeek_.Steer();
        if (!walk) Release();
        else Hold(down_ ? kBase + 60.0f * *walk : kBase);
        return;
    }
    // A fresh touch starts the run; then the finger steers towards the chosen lane.
    if (!down_) {
        Hold(kBase);
        return;
    }
    engine::Vector3 at = player->transform().position();
    lane_ = ChooseLane(at, 7.0f);
    float dx = lane_ - at.x;
    float side = std::abs(dx) < 0.15f ? 0.0f : (dx > 0 ? 1.0f : -1.0f);
    // The joystick's base stays where the finger went down while the finger is within reach.
    Hold(engine::Vector2(kBase.x + 60.0f * side, kBase.y));
}
