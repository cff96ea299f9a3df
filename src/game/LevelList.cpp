/*
 * Turns a scene path into the level list of its game manager. The path is resolved to a JSON file,
 * the text is parsed, an object tree is built from it, and the list is copied out of the first
 * manager the search returns. A stage that fails leaves a message in `error` and ends the read
 * with false; `levels` is written on success only.
 */
#include "game/LevelList.h"

#include "engine/assets/Resources.h"
#include "engine/assets/TemplateReader.h"
#include "engine/core/Field.h"
#include "engine/core/JsonText.h"
#include "engine/core/SceneObject.h"
#include "game/GameManager.h"

#include <nlohmann/json.hpp>

namespace {
class ResourcesSource final : public engine::AssetSource {
public:
    std::shared_ptr<engine::Asset> LoadAsset(std::type_index type, const std::string& path, std::string& error) override {
        return engine::Resources::LoadAsset(type, path, error);
    }
    engine::SceneObject* LoadTemplate(const std::string& path, std::string& error) override {
        return engine::Resources::LoadTemplate(path, error);
    }
};
}  // namespace

bool LevelList::Read(const std::string& scenePath, std::vector<int>& levels, std::string& error) {
    const std::string file = engine::Resources::FindFile(scenePath, {".json"});
    std::string text;
    if (file.empty() || !engine::Resources::ReadText(file, text)) {
        error = "no scene at \"" + scenePath + "\"";
        return false;
    }
    nlohmann::json json;
    if (!engine::JsonText::Parse(text, scenePath + ".json", json, error)) return false;
    try {
        ResourcesSource source;
        engine::ReadContext ctx;
        ctx.file = scenePath + ".json";
        ctx.assets = &source;
        // `ctx` holds a plain pointer to `source`, so `source` is declared first and outlives the
        // read.
        std::unique_ptr<engine::SceneObject> holder = engine::TemplateReader::ReadScene(json, ctx);
        if (GameManager* gm = holder->GetComponentInChildren<GameManager>(true)) {
            // `holder` destroys the tree on return, so the list is copied rather than pointed to.
            levels = gm->levels;
            return true;
        }
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    error = scenePath + ".json: no GameManager, so no level list";
    return false;
}
