#pragma once
// Holds templates of players and bent sections and hands out an inactive bent section.

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "game/Singleton.h"

#include <vector>

class PlayerController;
class BentGameplay;

namespace Pool {

/// One instance, survives scene loads. Nothing fills its pools at run time.
class PoolManager : public Singleton<PoolManager> {
public:
    std::vector<engine::Ref<PlayerController>> playerTemplates;
    std::vector<engine::Ref<PlayerController>> players;
    engine::Ref<BentGameplay> bentSectionTemplate;
    std::vector<engine::Ref<BentGameplay>> bentSections;
    bool hasBentSections = false;  ///< The section pool exists (the level data may leave it out).

    /// The first inactive pooled section, moved to `pos` with `gameplayId`; none when exhausted.
    BentGameplay* GetBentSection(engine::Vector3 pos, int gameplayId);

    void OnCreate() override;
    void Reflect(engine::FieldVisitor& v) override;
};

}  // namespace Pool
