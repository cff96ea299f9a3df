// Wiring of the subsystems: how each kind of asset file is loaded, and which subsystem steps
// take part in every frame, each at its place in the frame's order.

#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimatorController.h"
#include "engine/assets/Resources.h"
#include "engine/async/Scheduler.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/FrameSystems.h"
#include "engine/core/Scene.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/GltfLoader.h"
#include "engine/render/Material.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"

#include <nlohmann/json.hpp>

namespace engine {
namespace {

// Reads and parses the file itself, then hands the JSON to Material::FromJson with a callback that
// loads each texture by resource path. An unreadable file is reported by its file name, bad JSON
// by the resource path.
std::shared_ptr<Asset> LoadMaterial(const std::string& file, const std::string& path, std::string& error) {
    std::string text;
    if (!Resources::ReadText(file, text)) {
        error = file + ": cannot be read";
        return nullptr;
    }
    // With exceptions switched off, a syntax error yields a discarded value instead of a throw,
    // which is what the next test looks for.
    nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded()) {
        error = path + ".json: not valid JSON";
        return nullptr;
    }
    auto textures = [](const std::string& texturePath) { return Resources::Load<Texture>(texturePath); };
    return Material::FromJson(json, path + ".json", textures, error);
}

std::shared_ptr<Asset> LoadTexture(const std::string& file, const std::string&, std::string& error) {
    auto texture = std::make_shared<Texture2D>();
    if (!texture->LoadPNG(file, error)) return nullptr;
    return texture;
}

// Gives the first mesh in the file. The model is a local, so its other meshes, materials and clips
// go when this returns, while the shared pointer keeps the chosen mesh alive.
std::shared_ptr<Asset> LoadMesh(const std::string& file, const std::string&, std::string& error) {
    GltfModel model;
    if (!GltfLoader::Load(file, model, error)) return nullptr;
    // Checked before front(), which is undefined on an empty list.
    if (model.meshes.empty()) {
        error = file + ": holds no mesh";
        return nullptr;
    }
    return model.meshes.front();
}

// The initializer runs the registrations during static initialization, before main in the usual
// case; the bool exists only to give the lambda a variable to initialize. It can run this early
// because the resource database is a function-local static, built on first use.
const bool registered = [] {
    Resources::RegisterLoader<Material>({".json"}, LoadMaterial);
    // Registered for Texture as well, so code that asks for the base type, as LoadMaterial does,
    // finds the PNG loader too.
    Resources::RegisterLoader<Texture2D>({".png"}, LoadTexture, {typeid(Texture)});
    Resources::RegisterLoader<Mesh>({".gltf", ".glb"}, LoadMesh);
    // A sprite is a JSON record (texture, rect, pivot, pixelsPerUnit) or simply a whole PNG.
    Resources::RegisterDataAsset<Sprite>();
    Resources::RegisterLoader<Sprite>({".png"}, [](const std::string& file, const std::string& path, std::string& error) {
        // LoadTexture returns the base Asset type, so it is cast back to build the sprite. A
        // failed load stays null and its `error` reaches the caller.
        auto texture = std::dynamic_pointer_cast<Texture2D>(LoadTexture(file, path, error));
        return texture ? std::make_shared<Sprite>(texture) : nullptr;
    });
    for (const char* name : {"cube", "sphere", "capsule", "cylinder", "plane", "quad"}) {
        std::string path = std::string("Primitives/") + name;
        // "Primitives/" is 11 characters long, so index 11 is the name's first letter: "sphere"
        // becomes "Primitives/Sphere".
        path[11] = static_cast<char>(path[11] - 'a' + 'A');  // "Primitives/Cube"
        // Captures the literal's pointer by value; the loop variable itself is gone by the time
        // the mesh is made.
        Resources::RegisterBuiltin(path, [name] { return std::shared_ptr<Asset>(MeshPrimitives::ByName(name)); });
    }
    Resources::RegisterLoader<AnimationClip>({".json"}, [](const std::string& f, const std::string&, std::string& e) {
        return std::shared_ptr<Asset>(AnimationClip::LoadFromFile(f, e));
    });
    Resources::RegisterLoader<AnimatorController>({".json"}, [](const std::string& f, const std::string&, std::string& e) {
        return std::shared_ptr<Asset>(AnimatorController::LoadFromFile(f, e));
    });
    Resources::RegisterLoader<AudioClip>({".wav"}, [](const std::string& f, const std::string&, std::string& e) {
        return std::shared_ptr<Asset>(AudioClip::LoadFromFile(f, e));
    });
    return true;
}();

}  // namespace

// Runs once per fixed step, after the scene's fixed updates, so forces or moves made there are in
// place before the world steps. A frame that covers two fixed steps steps physics twice; a scene
// without a PhysicsWorld skips it.
CONTORT_FRAME_SYSTEM(FramePhase::AfterFixedUpdate, [](Scene& scene) {
    if (auto* world = scene.TryGet<PhysicsWorld>()) world->Step();
});
// Runs once a frame, after the updates and before the late updates, however many fixed steps the
// frame had.
CONTORT_FRAME_SYSTEM(FramePhase::Routines, [](Scene& scene) { scene.Get<Scheduler>().RunDue(); });

}  // namespace engine
