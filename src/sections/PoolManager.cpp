/*
 * Keeps one pool object across scene loads and lends out bent sections from it. A section's own
 * active flag marks it as taken, so there is no separate list of those in use.
 */
#include "sections/PoolManager.h"

#include "engine/core/Field.h"
#include "engine/core/Scene.h"
#include "player/PlayerController.h"
#include "sections/BentGameplay.h"

namespace Pool {

void PoolManager::OnCreate() {
    Singleton<PoolManager>::OnCreate();
    engine::KeepAcrossSceneLoads(sceneObject());
}

BentGameplay* PoolManager::GetBentSection(engine::Vector3 pos, int gameplayId) {
    if (!hasBentSections) return nullptr;
    for (auto& section : bentSections) {
        // Empty references are skipped like taken sections; deactivating a section makes it
        // available again.
        if (!section || section->sceneObject().activeSelf()) continue;
        section->transform().SetPosition(pos);
        section->sceneObject().SetActive(true);
        section->gameplayId = gameplayId;
        return section.get();
    }
    return nullptr;
}

void PoolManager::Reflect(engine::FieldVisitor& v) {
    v("playerTemplates", playerTemplates);
    v("bentSectionTemplate", bentSectionTemplate);
    v("bentSections", bentSections);
    v("hasBentSections", hasBentSections);
}

}  // namespace Pool
