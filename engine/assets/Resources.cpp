/*
 * Finds, loads and caches assets and templates by a path relative to an asset root, given without
 * its extension. A request looks in the cache first, then tries the registered loaders until one
 * finds a file with an extension it handles. Loaded data may ask for further assets and templates
 * through the same database, so loads nest. The database owns the templates and hands out plain
 * pointers, which stay valid until Clear or SetRoot. Loaders and builtins survive both.
 */
#include "engine/assets/Resources.h"

#include "engine/assets/TemplateReader.h"
#include "engine/core/Field.h"
#include "engine/core/JsonText.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace engine {
namespace {

// One registered loader: the asset types it can be asked for, the extensions it looks for in
// order, and the function that reads the file.
struct LoaderEntry {
    std::vector<std::type_index> types;
    std::vector<std::string> extensions;
    Resources::Loader load;
    // True when the loader understands "file#part" paths; other loaders are passed over for those.
    bool servesParts = false;
};

struct TemplateLoaderEntry {
    std::vector<std::string> extensions;
    Resources::TemplateLoader load;
};

/// The resource database; also what loaded data uses to reach assets and templates.
class Database final : public AssetSource {
public:
    std::string root = Resources::DefaultRoot();
    std::vector<LoaderEntry> loaders;
    std::vector<TemplateLoaderEntry> templateLoaders;
    // Makers of assets that need no file, by resource path; run when the path is first asked for.
    std::map<std::string, std::function<std::shared_ptr<Asset>()>> builtins;
    // The key includes the type, since one path can name several things: "Meshes/Runner" may be
    // asked for as a model, a mesh or a material.
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<Asset>> assets;
    std::map<std::string, std::unique_ptr<SceneObject>> templates;
    // Works as a stack of the template paths now being read, outermost first.
    std::vector<std::string> loadingTemplates;  // guards against templates that include themselves

    std::shared_ptr<Asset> LoadAsset(std::type_index type, const std::string& path, std::string& error) override;
    SceneObject* LoadTemplate(const std::string& path, std::string& error) override;
};

// Built on first use, so loaders can be registered during static initialization, whatever order
// the source files are initialized in.
Database& Db() {
    static Database db;
    return db;
}

/// The folder of the running executable, or empty where the platform does not say.
fs::path ExecutableFolder() {
    // Uses the error_code form so that a missing /proc gives an empty path instead of an
    // exception.
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe.parent_path();
}

bool SafePath(const std::string& path) {
    // Resource paths stay inside the asset root.
    if (path.empty() || path.front() == '/') return false;
    // Compares whole path pieces: "Meshes/../x" is refused, while a file named "a..b" is accepted.
    fs::path p(path);
    for (auto& part : p)
        if (part == "..") return false;
    return true;
}

// Returns the cached asset or loads it, with `error` telling why a file could not be found or
// read. Failures are not cached, so a later call tries again.
std::shared_ptr<Asset> Database::LoadAsset(std::type_index type, const std::string& path, std::string& error) {
    auto key = std::make_pair(type, path);
    if (auto it = assets.find(key); it != assets.end()) return it->second;
    // Builtins come before files, so a file at the same path is not reached.
    if (auto b = builtins.find(path); b != builtins.end()) {
        auto asset = b->second();
        if (asset) {
            asset->resourcePath = path;
            assets[key] = asset;
        }
        return asset;
    }
    if (!SafePath(path)) {
        error = "resource path \"" + path + "\" must be relative to the asset root";
        return nullptr;
    }
    const bool part = path.find('#') != std::string::npos;
    bool anyLoader = false;
    for (auto& loader : loaders) {
        if (std::find(loader.types.begin(), loader.types.end(), type) == loader.types.end()) continue;
        // A path with "#" needs a part loader, but a part loader also takes plain paths, where it
        // picks the part itself.
        if (part && !loader.servesParts) continue;
        anyLoader = true;
        std::string file = Resources::FindFile(Resources::FilePart(path), loader.extensions);
        // A loader that finds no file passes the turn to the next. Once a file is found the search
        // ends, even if loading it fails, so the error is about that file.
        if (file.empty()) continue;
        std::string why;
        auto asset = loader.load(file, path, why);
        if (!asset) {
            error = why.empty() ? file + ": could not be loaded" : why;
            return nullptr;
        }
        asset->resourcePath = path;
        // Assets that bring no name take the last piece of the path: "Audio/Jump" gives "Jump".
        if (asset->name.empty()) asset->name = fs::path(path).filename().string();
        assets[key] = asset;
        return asset;
    }
    // Tells a missing file from a type that no loader serves.
    error = anyLoader ? "no asset at \"" + path + "\"" : "no loader for the asset kind wanted at \"" + path + "\"";
    return nullptr;
}

// Returns a template owned by the cache; callers must not delete it. A .json file is looked for
// first, and only without one are the template loaders tried, so JSON wins over a model of the
// same name.
SceneObject* Database::LoadTemplate(const std::string& path, std::string& error) {
    if (auto it = templates.find(path); it != templates.end()) return it->second.get();
    if (!SafePath(path)) {
        error = "template path \"" + path + "\" must be relative to the asset root";
        return nullptr;
    }
    // If A includes B and B includes A, the list holds A, B when A is asked for again, and the
    // load stops here instead of recursing without end.
    if (std::find(loadingTemplates.begin(), loadingTemplates.end(), path) != loadingTemplates.end()) {
        error = "template \"" + path + "\" includes itself";
        return nullptr;
    }
    std::string file = Resources::FindFile(path, {".json"});
    if (file.empty()) {
        for (auto& loader : templateLoaders) {
            file = Resources::FindFile(path, loader.extensions);
            if (file.empty()) continue;
            loadingTemplates.push_back(path);
            std::unique_ptr<SceneObject> root;
            try {
                root = loader.load(file, path, error);
            } catch (const std::exception& e) {
                error = file + ": " + e.what();
            }
            // Taken off after the try block, so a load that threw also leaves the list; otherwise
            // the next attempt would be reported as including itself.
            loadingTemplates.pop_back();
            if (!root) {
                if (error.empty()) error = file + ": could not be loaded";
                return nullptr;
            }
            // The pointer is taken before the move. It stays good because the map stores the
            // unique_ptr, and moving that does not move the object.
            SceneObject* out = root.get();
            templates[path] = std::move(root);
            return out;
        }
        error = "no template at \"" + path + "\"";
        return nullptr;
    }
    nlohmann::json json;
    if (!Resources::ReadJson(file, path + ".json", json, error)) return nullptr;
    loadingTemplates.push_back(path);
    std::unique_ptr<SceneObject> root;
    try {
        ReadContext ctx;
        ctx.file = path + ".json";
        // Templates and assets named in the JSON come back through this database, which is how
        // loads nest and why the guard list is needed.
        ctx.assets = this;
        root = TemplateReader::Read(json, ctx);
    } catch (const LoadError& e) {
        error = e.what();
    } catch (const std::exception& e) {
        error = path + ".json: " + e.what();
    }
    loadingTemplates.pop_back();
    if (!root) return nullptr;
    if (root->name.empty()) root->name = fs::path(path).filename().string();
    SceneObject* out = root.get();
    templates[path] = std::move(root);
    return out;
}

}  // namespace

// Looks beside the executable first and falls back to the folder built into the program. The
// answer is worked out once and kept.
std::string Resources::DefaultRoot() {
    static const std::string root = [] {
        const fs::path here = ExecutableFolder();
        if (!here.empty()) {
            std::error_code ec;
            // For an executable in /usr/bin this tries /usr/share/contort/assets, then
            // /usr/bin/assets. A folder counts only if it has a Scenes folder inside, so an
            // unrelated "assets" folder is passed over.
            for (const fs::path& candidate : {here.parent_path() / "share/contort/assets", here / "assets"})
                if (fs::is_directory(candidate / "Scenes", ec)) return candidate.string();
        }
        return std::string(CONTORT_DEFAULT_ASSETS);
    }();
    return root;
}

// Cached entries were read under the old root, and their relative paths could mean other files
// under the new one, so the cache is emptied.
void Resources::SetRoot(const std::string& root) {
    Clear();
    Db().root = root;
}

const std::string& Resources::root() { return Db().root; }

// Assets still held elsewhere live on through their shared pointers, but template pointers handed
// out earlier are dangling after this.
void Resources::Clear() {
    Db().assets.clear();
    Db().templates.clear();
}

void Resources::ReportError(const std::string& error) { Log::Error(error); }

std::shared_ptr<Asset> Resources::LoadAsset(std::type_index type, const std::string& path, std::string& error) {
    return Db().LoadAsset(type, path, error);
}

SceneObject* Resources::LoadTemplate(const std::string& path) {
    std::string error;
    SceneObject* t = LoadTemplate(path, error);
    if (!t) ReportError(error);
    return t;
}

SceneObject* Resources::LoadTemplate(const std::string& path, std::string& error) { return Db().LoadTemplate(path, error); }

namespace {

// The template names (no ".json") in `folder` under the asset root, sorted.
std::vector<std::string> TemplateNames(const std::string& folder) {
    // Looks at the folder itself, not its subfolders; a folder that does not exist gives an empty
    // list. Names are sorted because directory order is unspecified.
    std::vector<std::string> names;
    const fs::path dir = fs::path(Db().root) / folder;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return names;
    for (auto& entry : fs::directory_iterator(dir, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// Templates that fail to load are logged and left out, so the result may be shorter than the
// folder's list. The pointers belong to the cache.
std::vector<SceneObject*> Resources::LoadAll(const std::string& folder) {
    std::vector<SceneObject*> out;
    if (!SafePath(folder)) {
        ReportError("folder \"" + folder + "\" must be relative to the asset root");
        return out;
    }
    for (auto& n : TemplateNames(folder))
        if (SceneObject* t = LoadTemplate(folder + "/" + n)) out.push_back(t);
    return out;
}

// Fills the template cache ahead of use. Failures are not logged, only left out of the count;
// templates already cached do count.
int Resources::Preload(const std::string& folder) {
    if (!SafePath(folder)) return 0;
    int read = 0;
    std::string error;
    for (auto& n : TemplateNames(folder))
        if (LoadTemplate(folder + "/" + n, error)) ++read;
    return read;
}

// Reads the scene file afresh on each call, since scenes are not cached. Nothing reaches `scene`
// until the whole file has been read, so a reading error leaves it as it was.
bool Resources::LoadSceneInto(Scene& scene, const std::string& path) {
    std::string file = FindFile(path, {".json"});
    if (file.empty() || !SafePath(path)) {
        ReportError("no scene at \"" + path + "\"");
        return false;
    }
    std::string text;
    if (!ReadText(file, text)) {
        ReportError(file + ": cannot be read");
        return false;
    }
    std::unique_ptr<SceneObject> holder;
    nlohmann::json json;
    std::string error;
    if (!JsonText::Parse(text, path + ".json", json, error)) {
        ReportError(error);
        return false;
    }
    try {
        ReadContext ctx;
        ctx.file = path + ".json";
        ctx.assets = &Db();
        holder = TemplateReader::ReadScene(json, ctx);
    } catch (const LoadError& e) {
        ReportError(e.what());
        return false;
    } catch (const std::exception& e) {
        ReportError(path + ".json: " + e.what());
        return false;
    }
    // The holder only groups the scene's top-level objects. It is freed on return, so these
    // pointers are good for this call alone.
    std::vector<const SceneObject*> objects;
    for (auto& c : holder->children()) objects.push_back(c.get());
    scene.InstantiateAll(objects);
    return true;
}

void Resources::AddLoader(std::vector<std::type_index> types, std::vector<std::string> extensions, Loader loader,
                          bool servesParts) {
    // A loader for the same types, extensions and parts replaces the one before, where it stood.
    for (LoaderEntry& entry : Db().loaders)
        if (entry.types == types && entry.extensions == extensions && entry.servesParts == servesParts) {
            // Keeping the old position keeps the order in which loaders are tried. Assets already
            // cached from the old loader stay until Clear.
            entry.load = std::move(loader);
            return;
        }
    Db().loaders.push_back({std::move(types), std::move(extensions), std::move(loader), servesParts});
}

void Resources::RegisterTemplateLoader(std::vector<std::string> extensions, TemplateLoader loader) {
    for (TemplateLoaderEntry& entry : Db().templateLoaders)
        if (entry.extensions == extensions) {
            entry.load = std::move(loader);
            return;
        }
    Db().templateLoaders.push_back({std::move(extensions), std::move(loader)});
}

// "Meshes/Runner#Run" gives "Meshes/Runner". Without "#", find returns npos and substr takes the
// whole path.
std::string Resources::FilePart(const std::string& path) { return path.substr(0, path.find('#')); }

// "Meshes/Runner#Run" gives "Run"; a path that ends in "#" gives an empty name, just like one
// without it.
std::string Resources::PartName(const std::string& path) {
    const auto hash = path.find('#');
    return hash == std::string::npos ? "" : path.substr(hash + 1);
}

bool Resources::ReadJson(const std::string& file, const std::string& name, nlohmann::json& out, std::string& error) {
    std::string text;
    if (!ReadText(file, text)) {
        error = file + ": cannot be read";
        return false;
    }
    return JsonText::Parse(text, name, out, error);
}

void Resources::RegisterBuiltin(const std::string& path, std::function<std::shared_ptr<Asset>()> make) {
    Db().builtins[path] = std::move(make);
}

bool Resources::ReadDataAsset(Asset& asset, const std::string& file, const std::string& path, std::string& error) {
    // Messages show the resource path with the real extension, such as "Sprites/Coin.json", rather
    // than the full file path.
    const std::string name = path + fs::path(file).extension().string();
    nlohmann::json json;
    if (!ReadJson(file, name, json, error)) return false;
    try {
        ReadContext ctx;
        ctx.file = name;
        ctx.assets = &Db();
        ReadFields(asset, json, ctx);
    } catch (const LoadError& e) {
        error = e.what();
        return false;
    } catch (const std::exception& e) {
        error = name + ": " + e.what();
        return false;
    }
    return true;
}

// The first extension that has a regular file wins, so the list's order is a priority. Extensions
// are appended, not swapped: "Runner.v2" with ".json" looks for "Runner.v2.json". An empty result
// means none was found.
std::string Resources::FindFile(const std::string& path, const std::vector<std::string>& extensions) {
    std::error_code ec;
    for (auto& ext : extensions) {
        fs::path p = fs::path(Db().root) / (path + ext);
        if (fs::is_regular_file(p, ec)) return p.string();
    }
    return "";
}

// Opened as binary so the bytes arrive unchanged. An empty file counts as read: inserting nothing
// marks `ss` as failed, not `in`, so the result is true with empty text.
bool Resources::ReadText(const std::string& file, std::string& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return static_cast<bool>(in) || in.eof();
}

}  // namespace engine
