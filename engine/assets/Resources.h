#pragma once
// Assets and templates by resource path: "LevelConfig/Level00003" is assets/LevelConfig/Level00003.json.

#include "engine/core/Asset.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

namespace engine {

class SceneObject;
class Scene;

/// The asset root and its caches. Every file the game reads goes through here.
class Resources {
public:
    /// Reads one file into an asset; on failure returns null and says why in `error`.
    using Loader = std::function<std::shared_ptr<Asset>(const std::string& file, const std::string& resourcePath,
                                                        std::string& error)>;
    /// Builds the template tree of one file that is not template JSON (a model).
    using TemplateLoader = std::function<std::unique_ptr<SceneObject>(const std::string& file, const std::string& resourcePath,
                                                                      std::string& error)>;

    /// Folder that resource paths are relative to.
    static void SetRoot(const std::string& root);
    /// Where the assets are when no folder is given: beside an installed executable
    /// (`<prefix>/share/contort/assets` for `<prefix>/bin/contort`, or `assets/` next to it), else
    /// the source tree the executable was built from.
    static std::string DefaultRoot();
    static const std::string& root();
    /// Drops every cached asset and template (tests, asset-root changes).
    static void Clear();

    /// The asset at `path` (cached), or null with the reason logged.
    template <class T>
    static std::shared_ptr<T> Load(const std::string& path) {
        std::string error;
        auto asset = std::dynamic_pointer_cast<T>(LoadAsset(typeid(T), path, error));
        if (!asset && !error.empty()) ReportError(error);
        return asset;
    }
    /// Same, without logging; `error` says why when null is returned.
    static std::shared_ptr<Asset> LoadAsset(std::type_index type, const std::string& path, std::string& error);

    /// The template (a tree that gets no hooks) at `path`, or null with the reason logged.
    static SceneObject* LoadTemplate(const std::string& path);
    static SceneObject* LoadTemplate(const std::string& path, std::string& error);
    /// Every template in `folder`, sorted by file name; files that fail are logged and skipped.
    static std::vector<SceneObject*> LoadAll(const std::string& folder);
    /// Reads every template in `folder` into the cache, ahead of the LoadAll that needs them, and
    /// returns how many it read; a file that fails is left for that LoadAll to report.
    static int Preload(const std::string& folder);

    /// Builds the objects of a scene file into `scene`. Returns false (logged) on error.
    static bool LoadSceneInto(Scene& scene, const std::string& path);

    /// Registers how files with these extensions become assets of type T (and of `alsoServes`);
    /// registering the same types and extensions again replaces the loader.
    template <class T>
    static void RegisterLoader(std::vector<std::string> extensions, Loader loader,
                               std::vector<std::type_index> alsoServes = {}) {
        alsoServes.insert(alsoServes.begin(), typeid(T));
        AddLoader(std::move(alsoServes), std::move(extensions), std::move(loader));
    }
    /// Same for files that hold several assets: "Meshes/Runner#Skin" names the part "Skin" of
    /// the file "Meshes/Runner"; the loader gets the whole path and picks the part (no "#": the
    /// file's main asset of that type).
    template <class T>
    static void RegisterPartLoader(std::vector<std::string> extensions, Loader loader) {
        AddLoader({typeid(T)}, std::move(extensions), std::move(loader), true);
    }
    static void AddLoader(std::vector<std::type_index> types, std::vector<std::string> extensions, Loader loader,
                          bool servesParts = false);
    /// Files with these extensions can also be templates (tried after "<path>.json").
    static void RegisterTemplateLoader(std::vector<std::string> extensions, TemplateLoader loader);
    /// The file part of a resource path ("Meshes/Runner" of "Meshes/Runner#Skin").
    static std::string FilePart(const std::string& path);
    /// The part after "#", or "" when the path names a whole file.
    static std::string PartName(const std::string& path);
    /// Assets made in code under a fixed path (e.g. "Primitives/Cube").
    static void RegisterBuiltin(const std::string& path, std::function<std::shared_ptr<Asset>()> make);

    /// A configuration record: a JSON object whose keys are the record's reflected fields.
    template <class T>
    static void RegisterDataAsset() {
        RegisterLoader<T>({".json"}, [](const std::string& file, const std::string& path, std::string& error) {
            auto asset = std::make_shared<T>();
            if (!ReadDataAsset(*asset, file, path, error)) return std::shared_ptr<Asset>();
            return std::shared_ptr<Asset>(asset);
        });
    }
    static bool ReadDataAsset(Asset& asset, const std::string& file, const std::string& path, std::string& error);

    /// Full file name of a resource path with the extension, or "" when there is no such file.
    static std::string FindFile(const std::string& path, const std::vector<std::string>& extensions);
    /// Whole file as text; false when it cannot be read.
    static bool ReadText(const std::string& file, std::string& out);
    /// Whole file as one JSON document, its errors named after `name`; false with `error` set
    /// ("<file>: cannot be read", or the parser's line) when it cannot be had.
    static bool ReadJson(const std::string& file, const std::string& name, nlohmann::json& out, std::string& error);

private:
    static void ReportError(const std::string& error);
};

}  // namespace engine
