// Everything the engine adds: each subsystem's types and frame steps, and how each kind of asset
// file is loaded.

#include "engine/app/EngineTypes.h"

#include "engine/anim/AnimTypes.h"
#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimatorController.h"
#include "engine/assets/ModelTemplate.h"
#include "engine/assets/Resources.h"
#include "engine/async/AsyncTypes.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioTypes.h"
#include "engine/core/CoreTypes.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/render/GltfLoader.h"
#include "engine/render/Material.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/UITypes.h"
#include "engine/vcam/VcamTypes.h"

#include <nlohmann/json.hpp>

#include <filesystem>

namespace engine {
namespace {

// The lambda resolves texture paths found in the JSON through Resources, so a material shares
// textures already cached as Texture instead of reading its own copies. Errors name the resource
// path plus ".json", while `file` is where the text is read from.
std::shared_ptr<Asset> LoadMaterial(const std::string& file, const std::string& path, std::string& error) {
    nlohmann::json json;
    if (!Resources::ReadJson(file, path + ".json", json, error)) return nullptr;
    auto textures = [](const std::string& texturePath) { return Resources::Load<Texture>(texturePath); };
    return Material::FromJson(json, path + ".json", textures, error);
}

// The unnamed path parameter is there because loaders share one signature. On failure the
// half-filled texture is dropped and `error` holds what LoadPNG reported.
std::shared_ptr<Asset> LoadTexture(const std::string& file, const std::string&, std::string& error) {
    auto texture = std::make_shared<Texture2D>();
    if (!texture->LoadPNG(file, error)) return nullptr;
    return texture;
}

// A model file is read once; its meshes, materials and clips are parts of it ("Meshes/Runner#Run").
std::shared_ptr<Asset> LoadModel(const std::string& file, const std::string& path, std::string& error) {
    auto model = std::make_shared<GltfModel>();
    if (!GltfLoader::Load(file, *model, error, Resources::root())) return nullptr;
    for (const std::string& warning : model->warnings) Log::Info("warning: " + warning);
    // Meshes, materials and clips are held in lists of different types, so a generic lambda serves
    // them all. For path "Meshes/Runner" a clip named "Run" gets the resource path
    // "Meshes/Runner#Run", the same form in which a part is asked for.
    const auto name = [&](auto& assets) {
        for (auto& a : assets) a->resourcePath = path + "#" + a->name;
    };
    name(model->meshes);
    name(model->materials);
    name(model->clips);
    return model;
}

// FilePart cuts off "#..." first, so "Meshes/Runner#Run" and "Meshes/Runner#Idle" ask for the same
// key, and the model is parsed once and then taken from the cache. Returns null with `error` set
// when the file is missing or cannot be loaded.
std::shared_ptr<GltfModel> ModelOf(const std::string& path, std::string& error) {
    return std::dynamic_pointer_cast<GltfModel>(
        Resources::LoadAsset(typeid(GltfModel), Resources::FilePart(path), error));
}

// The part of a model named after "#" in `path`, or its first one of that kind when none is named.
template <class T>
std::shared_ptr<Asset> ModelPart(const std::string& file, const std::string& path, std::string& error,
                                 std::vector<std::shared_ptr<T>> GltfModel::*list, const char* kind) {
    // Loading the whole model from inside a part's loader nests one Resources::LoadAsset call in
    // another; the inner one caches the model, the outer one the part.
    auto model = ModelOf(path, error);
    if (!model) return nullptr;
    const auto& parts = (*model).*list;
    const std::string part = Resources::PartName(path);
    // A path without "#" means the first part. With an empty list the code falls through to the
    // error below, which then reads like "Runner.glb: no mesh".
    if (part.empty() && !parts.empty()) return parts.front();
    std::string names;
    for (const auto& p : parts) {
        // With duplicate names the first match in the file's order wins.
        if (p->name == part) return p;
        names += (names.empty() ? "" : ", ") + p->name;
    }
    // The message lists what could have been asked for. Asking for "Jump" in a file with the clips
    // Idle and Run gives: no animation called "Jump" (it has Idle, Run).
    error = file + ": no " + kind + (part.empty() ? "" : " called \"" + part + "\"") +
            (names.empty() ? "" : " (it has " + names + ")");
    return nullptr;
}

// Registering a loader again replaces it, so this may run more than once.
void RegisterAssetLoaders() {
    Resources::RegisterLoader<Material>({".json"}, LoadMaterial);
    Resources::RegisterLoader<Texture2D>({".png"}, LoadTexture, {typeid(Texture)});
    // ModelOf depends on this entry: it asks for GltfModel by the plain path, and the part loaders
    // below get their model that way.
    Resources::RegisterLoader<GltfModel>({".gltf", ".glb"}, LoadModel);
    Resources::RegisterPartLoader<Mesh>({".gltf", ".glb"}, [](const std::string& f, const std::string& p, std::string& e) {
        return ModelPart(f, p, e, &GltfModel::meshes, "mesh");
    });
    // Material now has two loaders. They are tried in the order they were added, so for a plain
    // path a .json material is found before a model of the same name.
    Resources::RegisterPartLoader<Material>({".gltf", ".glb"}, [](const std::string& f, const std::string& p, std::string& e) {
        return ModelPart(f, p, e, &GltfModel::materials, "material");
    });
    Resources::RegisterPartLoader<AnimationClip>({".gltf", ".glb"}, [](const std::string& f, const std::string& p, std::string& e) {
        return ModelPart(f, p, e, &GltfModel::clips, "animation");
    });
    Resources::RegisterTemplateLoader({".gltf", ".glb"}, [](const std::string&, const std::string& path, std::string& error) {
        // The template is built from the cached model, so asking for both its template and its
        // meshes parses the file once. The root object takes the last piece of the path:
        // "Meshes/Runner" gives "Runner".
        auto model = ModelOf(path, error);
        return model ? ModelTemplate::Build(*model, std::filesystem::path(path).filename().string())
                     : std::unique_ptr<SceneObject>();
    });
    // A sprite is a JSON record (texture, rect, pivot, pixelsPerUnit) or simply a whole PNG.
    Resources::RegisterDataAsset<Sprite>();
    Resources::RegisterLoader<Sprite>({".png"}, [](const std::string& file, const std::string& path, std::string& error) {
        // LoadTexture is called directly, not through Resources, so this texture is a separate
        // instance from one cached for the same path. A null result passes through the cast, and
        // `error` is already set by then.
        auto texture = std::dynamic_pointer_cast<Texture2D>(LoadTexture(file, path, error));
        return texture ? std::make_shared<Sprite>(texture) : nullptr;
    });
    for (const char* name : {"cube", "sphere", "capsule", "cylinder", "plane", "quad"}) {
        std::string path = std::string("Primitives/") + name;
        // Index 11 is the first letter after the 11 characters of "Primitives/". For "cube", 'c' -
        // 'a' + 'A' is 'C'; this works only while the names start with a lowercase letter.
        path[11] = static_cast<char>(path[11] - 'a' + 'A');  // "Primitives/Cube"
        // The lambda copies the pointer, which stays valid because it points at a string literal.
        // The mesh is made when the path is first asked for, not here.
        Resources::RegisterBuiltin(path, [name] { return std::shared_ptr<Asset>(MeshPrimitives::ByName(name)); });
    }
    Resources::RegisterLoader<AnimationClip>({".json"}, [](const std::string& f, const std::string&, std::string& e) {
        return std::shared_ptr<Asset>(AnimationClip::LoadFromFile(f, e));
    });
    // Clips and controllers both live in .json files; the asset type asked for decides which
    // loader reads one.
    Resources::RegisterLoader<AnimatorController>({".json"}, [](const std::string& f, const std::string&, std::string& e) {
        return std::shared_ptr<Asset>(AnimatorController::LoadFromFile(f, e, [](const std::string& clip, std::string& why) {
            // Clip paths in a controller go through the same lookup as other assets, so they may
            // name a .json clip or a model's part such as "Meshes/Runner#Run".
            return std::dynamic_pointer_cast<AnimationClip>(Resources::LoadAsset(typeid(AnimationClip), clip, why));
        }));
    });
    Resources::RegisterLoader<AudioClip>({".wav"}, [](const std::string& f, const std::string&, std::string& e) {
        return std::shared_ptr<Asset>(AudioClip::LoadFromFile(f, e));
    });
}

}  // namespace

void RegisterEngineTypes(TypeRegistry& types) {
    RegisterCoreTypes(types);
    RegisterAsyncTypes(types);
    RegisterPhysicsTypes(types);
    RegisterRenderTypes(types);
    RegisterAnimTypes(types);
    RegisterAudioTypes(types);
    RegisterUITypes(types);
    RegisterVcamTypes(types);
    // Loaders go into the shared resource database, not into `types`, so a second call with
    // another registry just replaces them with the same ones.
    RegisterAssetLoaders();
}

}  // namespace engine
