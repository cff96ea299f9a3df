// Templates and scenes: any bytes as a template file, then as a scene file, then instantiated.

#include "FuzzFolder.h"

#include "engine/assets/Resources.h"
#include "engine/core/CoreTypes.h"
#include "engine/core/Field.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/TypeRegistry.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

// An enum of the fuzzer's own, so that reading by name is covered without the game's types.
enum class Mood : std::int32_t { Calm = 0, Cross = 1 };
CONTORT_ENUM_NAMES(Mood, {Mood::Calm, "Calm"}, {Mood::Cross, "Cross"});

namespace {

// One field of each kind the reader handles, so that mutated values reach every reader path.
class Holder : public engine::Component {
public:
    float speed = 1.0f;
    int count = 0;
    bool on = false;
    std::string label;
    engine::Vector3 offset{0.0f};
    engine::Quaternion turn{1.0f, 0.0f, 0.0f, 0.0f};
    Mood mood = Mood::Calm;
    std::vector<int> ids;
    std::vector<engine::Vector2> points;
    engine::Ref<engine::Transform> arrow;
    engine::Ref<Holder> other;
    engine::Ref<engine::SceneObject> prefab;
    // The strings are the keys looked up in the JSON. They need to stay in step with the templates
    // written below and with saved inputs, or a renamed field is no longer reached.
    void Reflect(engine::FieldVisitor& v) override {
        v("speed", speed);
        v("count", count);
        v("on", on);
        v("label", label);
        v("offset", offset);
        v("turn", turn);
        v("mood", mood);
        v("ids", ids);
        v("points", points);
        v("arrow", arrow);
        v("other", other);
        v("prefab", prefab);
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::RegisterCoreTypes(engine::TypeRegistry::Shared());
    // Has to come before any load, since files name the component by this string.
    engine::TypeRegistry::Shared().Component<Holder>("Holder");
    engine::Log::SetStderr(false);
    engine::Resources::SetRoot(FuzzFolder().string());
    // A template the fuzzed file can nest, and one that nests the fuzzed file back.
    std::filesystem::create_directories(FuzzFolder() / "Templates");
    // Its `arrow` refers to the child Tip, which gives a nested copy a reference to resolve.
    std::ofstream(FuzzFolder() / "Templates/Item.json")
        << R"({"name": "Item", "components": [{"type": "Holder", "speed": 2, "arrow": {"ref": "Tip"}}], "children": [{"name": "Tip"}]})";
    // A fuzzed file that nests this one closes a circle, Fuzz to Back to Fuzz, which loading has
    // to end by itself.
    std::ofstream(FuzzFolder() / "Templates/Back.json") << R"({"children": [{"template": "Fuzz"}]})";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        // Closed at the end of the scope, before anything reads the file.
        std::ofstream out(FuzzFolder() / "Fuzz.json", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    // The name is the same for every input, so what was loaded for the last one is dropped first.
    engine::Resources::Clear();
    engine::Scene scene;
    std::string error;
    // Only a template that loaded is instantiated; the error text is not looked at.
    if (engine::SceneObject* t = engine::Resources::LoadTemplate("Fuzz", error)) scene.Instantiate(*t);
    engine::Resources::LoadTemplate("Templates/Back", error);
    engine::Resources::Clear();
    // The same bytes once more, now read as a scene into one that may already hold the instance
    // made above.
    engine::Resources::LoadSceneInto(scene, "Fuzz");
    return 0;
}
