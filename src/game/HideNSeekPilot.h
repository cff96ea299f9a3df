#pragma once
// The bot's eyes and feet in a hide-and-seek level.

#include "engine/core/Math.h"
#include "engine/core/Ref.h"

#include <optional>
#include <vector>

class GoalZone;
class SeekerSight;
namespace engine {
class Scene;
}

/// Walks the player to the goal by what shows on screen: the blocks and edges in the way, the
/// goal pad, and each seeker with the view it draws on the ground. It keeps well out of every
/// view, waits in cover while the way on is watched, and gets out of sight when one comes near.
class HideNSeekPilot {
public:
    static constexpr float kCell = 0.5f;  ///< Side of one square of the walking grid (units).

    /// The way to drag this frame, in screen terms (unit length, x right, y up: the hide-and-seek
    /// state walks screen up as forward), or none to stand still.
    std::optional<engine::Vector2> Steer();

private:
    struct Grid {
        engine::Ref<GoalZone> goal;   ///< The level the grid was made for.
        engine::Vector2 origin{0.0f};  ///< World (x, z) of cell (0, 0)'s centre.
        int width = 0, depth = 0;
        std::vector<bool> blocked;     ///< No room for the player, or no floor.
        int Index(int x, int z) const { return z * width + x; }
    };

    /// Lays the grid over the ground around the player's body and the goal: what can be walked.
    void Survey(GoalZone& goal, engine::Vector3 body);
    bool CellOf(engine::Vector3 at, int& x, int& z) const;
    engine::Vector3 CentreOf(int x, int z, float y) const;
    /// The squares the seekers look at, or soon could, at the body's height `bodyY`; notes where
    /// each seeker stands for the next look.
    std::vector<bool> Watched(engine::Scene& scene, float bodyY);
    /// Marks the squares `seeker` would watch standing at `then`, its view widened by a wary margin.
    void MarkSeen(const SeekerSight& seeker, engine::Vector3 then, float bodyY, std::vector<bool>& watched) const;
    /// The cheapest way from square `start` to square (gx, gz) over walkable squares, a watched one
    /// costing many, as the squares after `start`; false when there is none.
    bool CheapestWay(int start, int gx, int gz, const std::vector<bool>& watched, std::vector<int>& way) const;

    Grid grid_;
    /// Where each seeker stood at the last look, to tell the way and pace it walks.
    std::vector<std::pair<engine::Ref<SeekerSight>, engine::Vector3>> seen_;
};
