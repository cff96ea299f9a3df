/*
 * Steers the player towards the nearest goal with an A* search over a grid of squares. Steer()
 * surveys the ground when the goal changes and keeps the blocked squares until then, but rebuilds
 * the watched squares on each call that gets as far as the search. The way found becomes a
 * direction towards its third square, or no direction when waiting is better. Watched() also
 * stores the seekers' positions in seen_, from which its next call works out their speed, so it
 * must run at most once a frame.
 */
#include "game/HideNSeekPilot.h"

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "game/Tags.h"
#include "items/SeekerSight.h"
#include "player/PlayerController.h"
#include "sections/GoalZone.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>

namespace {

constexpr float kSurveyMargin = 12.0f;  // ground looked at beyond the player and the goal (units)
// Caps each side of the grid: 120 units at 0.5 a square make at most 241 squares.
constexpr float kLargestSurvey = 120.0f;
constexpr float kRoomRadius = 0.5f;     // the player's width with a little to spare (units)
// A seeker's drawn view, widened: a careful person keeps this much further out of it.
constexpr float kWarySpan = 2.0f;       // units beyond its range
constexpr float kWaryAngle = 20.0f;     // degrees beyond each edge
constexpr float kWaryNear = 2.5f;       // units round it, whichever way it looks
constexpr float kDangerCost = 40.0f;    // a watched square costs as much as this many squares
constexpr int kLookAhead = 4;           // squares of the way on that must be unwatched to walk
// A seeker walking 2 units a second is marked 0, 1, 2 and 3 units along its path.
constexpr float kForesight[] = {0.0f, 0.5f, 1.0f, 1.5f};  // where a seeker will be, this much later (s)

// The player's own collider would otherwise block the square it stands on.
bool InTheWay(const engine::Collider& c) {
    const engine::SceneObject& o = c.sceneObject();
    return !o.CompareTag(Tags::PlayerTag) && !o.CompareTag(Tags::DiamondTag);
}

// The goal pad nearest `at`, or null when the level has none.
GoalZone* NearestGoal(engine::Scene& scene, engine::Vector3 at) {
    GoalZone* goal = nullptr;
    for (GoalZone* g : scene.FindObjectsOfType<GoalZone>())
        if (!goal || glm::distance(g->transform().position(), at) < glm::distance(goal->transform().position(), at))
            goal = g;
    return goal;
}

}  // namespace

// Rounds to the nearest square because the origin is a centre: 0.7 units past it gives 1.4, so
// square 1. Both indices are written even when the result is false, which MarkSeen() relies on.
bool HideNSeekPilot::CellOf(engine::Vector3 at, int& x, int& z) const {
    x = static_cast<int>(std::lround((at.x - grid_.origin.x) / kCell));
    z = static_cast<int>(std::lround((at.z - grid_.origin.y) / kCell));
    return x >= 0 && z >= 0 && x < grid_.width && z < grid_.depth;
}

engine::Vector3 HideNSeekPilot::CentreOf(int x, int z, float y) const {
    return engine::Vector3(grid_.origin.x + x * kCell, y, grid_.origin.y + z * kCell);
}

void HideNSeekPilot::Survey(GoalZone& goal, engine::Vector3 body) {
    engine::Vector3 g = goal.transform().position();
    engine::Vector2 low(std::min(body.x, g.x) - kSurveyMargin, std::min(body.z, g.z) - kSurveyMargin);
    engine::Vector2 high(std::max(body.x, g.x) + kSurveyMargin, std::max(body.z, g.z) + kSurveyMargin);
    // The cut comes off the high side; a player or goal left outside makes Steer() return nothing.
    high = glm::min(high, low + kLargestSurvey);
    grid_.goal = engine::Ref<GoalZone>(&goal);
    grid_.origin = low;
    // The extra square counts both edges: 24 units give 49 centres.
    grid_.width = static_cast<int>((high.x - low.x) / kCell) + 1;
    grid_.depth = static_cast<int>((high.y - low.y) / kCell) + 1;
    grid_.blocked.assign(static_cast<std::size_t>(grid_.width) * grid_.depth, false);
    for (int z = 0; z < grid_.depth; ++z)
        for (int x = 0; x < grid_.width; ++x) {
            engine::Vector3 at = CentreOf(x, z, body.y);
            // A square with no floor within 4 units below the body counts as blocked, so the way
            // keeps off drops.
            bool blocked = !engine::Physics::Raycast(at, engine::Vector3(0, -1, 0), 4.0f,
                                                     engine::QueryTriggerInteraction::Ignore);
            for (engine::Collider* c : engine::Physics::OverlapSphere(at, kRoomRadius, engine::QueryTriggerInteraction::Ignore))
                if (InTheWay(*c)) blocked = true;
            grid_.blocked[grid_.Index(x, z)] = blocked;
        }
}

// Returns nothing without an active player, a goal, or a way between them. A player already
// standing in a watched square does not wait but keeps moving along the cheapest way out.
std::optional<engine::Vector2> HideNSeekPilot::Steer() {
    engine::Scene* scene = engine::Scene::current();
    engine::SceneObject* tagged = scene ? scene->FindWithTag(Tags::PlayerTag) : nullptr;
    PlayerController* player = tagged ? tagged->GetComponent<PlayerController>() : nullptr;
    if (!player || !player->characterIsActive) return std::nullopt;
    const engine::Vector3 at = player->transform().position();

    GoalZone* goal = NearestGoal(*scene, at);
    if (!goal) return std::nullopt;
    // The body's middle: the height at which things stand in the way and seekers look.
    const float bodyY = at.y + (player->characterController ? player->characterController->center.y : 0.0f);
    if (grid_.goal.get() != goal) Survey(*goal, engine::Vector3(at.x, bodyY, at.z));

    int sx, sz, gx, gz;
    const engine::Vector3 target = goal->transform().position();
    if (!CellOf(at, sx, sz) || !CellOf(target, gx, gz)) return std::nullopt;

    const std::vector<bool> watched = Watched(*scene, bodyY);
    const int start = grid_.Index(sx, sz);
    std::vector<int> way;
    if (!CheapestWay(start, gx, gz, watched, way)) return std::nullopt;
    // In cover with the way on watched: wait for the seeker to look elsewhere.
    if (!watched[start])
        for (int k = 0; k < std::min<int>(kLookAhead, static_cast<int>(way.size())); ++k)
            if (watched[way[k]]) return std::nullopt;

    engine::Vector3 aim = target;
    // Aiming three squares on rather than at the next one evens out the heading; with two or fewer
    // left, the goal itself is the aim. An index splits back into column and row: at width 49,
    // index 100 is x 2, z 2.
    if (way.size() > 2) aim = CentreOf(way[2] % grid_.width, way[2] / grid_.width, at.y);
    engine::Vector2 d(aim.x - at.x, aim.z - at.z);
    // Normalizing a zero vector would give NaN.
    if (glm::length(d) < 1e-3f) return std::nullopt;
    return glm::normalize(d);
}

std::vector<bool> HideNSeekPilot::Watched(engine::Scene& scene, float bodyY) {
    std::vector<bool> watched(grid_.blocked.size(), false);
    std::vector<std::pair<engine::Ref<SeekerSight>, engine::Vector3>> seenNow;
    for (SeekerSight* seeker : scene.FindObjectsOfType<SeekerSight>()) {
        const engine::Vector3 s = seeker->transform().position();
        // Stays zero for a seeker not in the last look, so all its forecasts fall on where it
        // stands.
        engine::Vector3 pace(0.0f);  // units per second, as watched over the last frame
        for (auto& [who, where] : seen_)
            if (who.get() == seeker && engine::Time::deltaTime > 0.0f) pace = (s - where) / engine::Time::deltaTime;
        seenNow.emplace_back(engine::Ref<SeekerSight>(seeker), s);
        for (float later : kForesight) MarkSeen(*seeker, s + pace * later, bodyY, watched);
    }
    // Replaced only after the loop, since every seeker's pace is read from the old list; seekers
    // that are gone drop out here.
    seen_ = std::move(seenNow);
    return watched;
}

void HideNSeekPilot::MarkSeen(const SeekerSight& seeker, engine::Vector3 then, float bodyY, std::vector<bool>& watched) const {
    const float reachOut = std::max(seeker.range + kWarySpan, seeker.reach + kWaryNear);
    int x0, z0, x1, z1;
    // Corners off the grid are fine here: the loops below clamp the indices, and a box wholly
    // outside gives no squares.
    CellOf(then - engine::Vector3(reachOut, 0, reachOut), x0, z0);
    CellOf(then + engine::Vector3(reachOut, 0, reachOut), x1, z1);
    for (int z = std::max(z0, 0); z <= std::min(z1, grid_.depth - 1); ++z)
        for (int x = std::max(x0, 0); x <= std::min(x1, grid_.width - 1); ++x) {
            const int i = grid_.Index(x, z);
            // Marks add up over seekers and moments, so a square already marked needs no second
            // sight test.
            if (watched[i]) continue;
            const engine::Vector3 c = CentreOf(x, z, bodyY);
            engine::Vector3 apart = c - then;
            // Distance is taken flat on the ground, whatever the heights.
            apart.y = 0.0f;
            watched[i] = glm::length(apart) < seeker.reach + kWaryNear || seeker.SeesFrom(then, c, kWarySpan, kWaryAngle);
        }
}

// A* over eight neighbours. A square may be queued several times, and outdated entries are skipped
// when popped. On false, `way` is left untouched.
bool HideNSeekPilot::CheapestWay(int start, int gx, int gz, const std::vector<bool>& watched, std::vector<int>& way) const {
    const int cells = static_cast<int>(grid_.blocked.size());
    std::vector<float> cost(cells, std::numeric_limits<float>::infinity());
    std::vector<int> from(cells, -1);
    using Entry = std::pair<float, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    const int end = grid_.Index(gx, gz);
    // Straight-line distance in squares, which apart from rounding never exceeds the true
    // remaining cost, so the end is settled at its cheapest when first popped.
    auto guess = [&](int i) { return std::hypot(float(i % grid_.width - gx), float(i / grid_.width - gz)); };
    cost[start] = 0.0f;
    open.push({guess(start), start});
    while (!open.empty()) {
        auto [f, i] = open.top();
        open.pop();
        if (i == end) break;
        // Taking the guess off recovers the cost at queueing time: an entry queued at 5 for a
        // square since reached at 3 is dropped. The small tolerance absorbs float rounding.
        if (f - guess(i) > cost[i] + 1e-3f) continue;
        const int x = i % grid_.width, z = i / grid_.width;
        for (int dz = -1; dz <= 1; ++dz)
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = x + dx, nz = z + dz;
                if ((!dx && !dz) || nx < 0 || nz < 0 || nx >= grid_.width || nz >= grid_.depth) continue;
                const int n = grid_.Index(nx, nz);
                // No cutting a corner past a block.
                if (grid_.blocked[n] || grid_.blocked[grid_.Index(nx, z)] || grid_.blocked[grid_.Index(x, nz)]) continue;
                // A diagonal step into a watched square costs 41.4142, so a detour through cover
                // wins while it adds less than about 40 squares.
                const float c = cost[i] + ((dx && dz) ? 1.4142f : 1.0f) + (watched[n] ? kDangerCost : 0.0f);
                if (c < cost[n]) {
                    cost[n] = c;
                    from[n] = i;
                    open.push({c + guess(n), n});
                }
            }
    }
    // When start and end coincide, no predecessor is set, yet the way is valid and empty.
    if (start != end && from[end] < 0) return false;
    way.clear();
    // Follows predecessors back from the end and leaves the start out, hence the reversal.
    for (int i = end; i != start; i = from[i]) way.push_back(i);
    std::reverse(way.begin(), way.end());
    return true;
}
