/*
 * Loads small JSON files written by each test and checks the objects, data assets and scenes made
 * from them, or the error that names the file and the JSON path. Holder and Config stand in for a
 * game's own component and data asset; their Reflect methods tie JSON keys to fields. The fixture
 * registers both and points Resources at an empty folder before a test writes anything. Loaded
 * templates stay cached, so tests that rewrite a file under the same path either clear the cache
 * first or check that the old object is still returned.
 */
#include "engine/assets/Resources.h"
#include "engine/core/Field.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

using namespace engine;
namespace fs = std::filesystem;

namespace {

// A component with one field of each sort the reader handles differently: a number, a reference to
// an object in the same file, a reference to another template, and a list.
class Holder : public Component {
public:
    float speed = 1.0f;
    Ref<Transform> arrow;
    Ref<Holder> prefab;
    std::vector<int> ids;
    // The names given here are the keys allowed in the JSON; any other key is reported as an
    // unknown field.
    void Reflect(FieldVisitor& v) override {
        v("speed", speed);
        v("arrow", arrow);
        v("prefab", prefab);
        v("ids", ids);
    }
};

class Config : public Asset {
public:
    int kind = 0;
    std::string label;
    void Reflect(FieldVisitor& v) override {
        v("kind", kind);
        v("label", label);
    }
};

// Swaps the process-wide resource root for a folder of the test's own and restores it afterwards.
// Stderr logging is off because many tests cause errors on purpose.
struct AssetsFixture : ::testing::Test {
    fs::path root;
    std::string savedRoot;
    void SetUp() override {
        // Needed before any load, since an unregistered type name in a file is an error. It runs
        // again for every test in the process.
        TypeRegistry::Shared().Component<Holder>("Holder");
        Resources::RegisterDataAsset<Config>();
        root = fs::temp_directory_path() / ("contort-assets-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
        savedRoot = Resources::root();
        Resources::SetRoot(root.string());
        Log::SetStderr(false);
    }
    void TearDown() override {
        Resources::SetRoot(savedRoot);
        fs::remove_all(root);
        Log::SetStderr(true);
    }
    void Write(const std::string& rel, const std::string& text) {
        fs::path p = root / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
};

}  // namespace

TEST_F(AssetsFixture, NestedTemplatesReferencesAndOverrides) {
    Write("Templates/Item.json", R"({"name": "Item", "tag": "Diamond", "components": [{"type": "Holder", "speed": 2}]})");
    Write("Templates/Section.json", R"({
        "name": "Section", "position": [0, 0, 10],
        "components": [{"type": "Holder", "arrow": {"ref": "Arrow"}, "prefab": "Templates/Item", "ids": [3, 1]}],
        "children": [
            {"name": "Arrow", "position": [1, 2, 3]},
            {"template": "Templates/Item", "name": "Gem", "components": [{"type": "Holder", "speed": 5}]}
        ]})");
    // Item is read along the way, once as the value of "prefab" and once as the base of Gem.
    SceneObject* t = Resources::LoadTemplate("Templates/Section");
    ASSERT_NE(t, nullptr);
    Scene scene;
    SceneObject& s = scene.Instantiate(*t);
    Holder* h = s.GetComponent<Holder>();
    ASSERT_NE(h, nullptr);
    // The reference must lead to the instance's own Arrow. One still aimed at the template's child
    // would move the wrong object.
    EXPECT_EQ(h->arrow.get(), &s.Find("Arrow")->transform());
    EXPECT_TRUE(h->prefab);
    // A reference to a template file is the opposite case: it stays on the template, ready to be
    // instantiated later.
    EXPECT_TRUE(h->prefab->sceneObject().isTemplate());
    EXPECT_EQ(h->prefab->speed, 2.0f);
    EXPECT_EQ(h->ids, (std::vector<int>{3, 1}));
    SceneObject* gem = s.Find("Gem");
    ASSERT_NE(gem, nullptr);
    EXPECT_EQ(gem->tag, "Diamond");
    // Item already brings a Holder, so Gem's entry changes that one, from speed 2 to 5, and does
    // not add a second.
    EXPECT_EQ(gem->GetComponents<Holder>().size(), 1u);
    EXPECT_EQ(gem->GetComponent<Holder>()->speed, 5.0f);
    // The child's z of 3 plus the section's 10.
    EXPECT_TRUE(Math::Equal(s.Find("Arrow")->transform().position(), Vector3(1, 2, 13)));
}

TEST_F(AssetsFixture, ErrorsNameFileAndJsonPath) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // One mistake per text. The expected path leads to the exact value, as in /components/0/speed,
    // or stops at the component when its type itself is unknown. The last template names itself as
    // its base, which must end in an error and not in endless loading.
    Case cases[] = {
        {R"({"components": [{"type": "Holder", "speed": "fast"}]})", "Templates/Bad.json: /components/0/speed: expected a number"},
        {R"({"components": [{"type": "Nope"}]})", "Templates/Bad.json: /components/0: unknown component type \"Nope\""},
        {R"({"children": [{"name": "A", "colour": 1}]})", "Templates/Bad.json: /children/0/colour: unknown key"},
        {R"({"components": [{"type": "Holder", "arrow": {"ref": "Missing"}}]})", "Templates/Bad.json: /components/0/arrow: no object at \"Missing\""},
        {R"({"position": [1, 2]})", "Templates/Bad.json: /position: expected an array of 3 numbers"},
        {R"({"components": [{"type": "Holder", "wheels": 4}]})", "Templates/Bad.json: /components/0/wheels: unknown field"},
        {R"({"name": )", "Templates/Bad.json: not valid JSON"},
        {R"({"template": "Templates/Bad"})", "includes itself"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        // All cases share one path, so the cache is emptied before the next text is loaded.
        Resources::Clear();
        Write("Templates/Bad.json", c.text);
        std::string error;
        EXPECT_EQ(Resources::LoadTemplate("Templates/Bad", error), nullptr);
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
    std::string error;
    // A path that climbs out of the resource root is refused.
    EXPECT_EQ(Resources::LoadTemplate("../outside", error), nullptr);
    EXPECT_EQ(Resources::LoadTemplate("Templates/Absent", error), nullptr);
    EXPECT_EQ(error, "no template at \"Templates/Absent\"");
}

TEST_F(AssetsFixture, LoadAllSortsByFileNameAndSkipsBadFiles) {
    // B is written before A, so the order checked below has to come from the names and not from
    // when the files were made.
    Write("Levels/L/B.json", R"({"name": "b"})");
    Write("Levels/L/A.json", R"({"name": "a"})");
    Write("Levels/L/C.json", R"({"name": 3})");
    LogCapture log;
    auto all = Resources::LoadAll("Levels/L");
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->name, "a");
    EXPECT_EQ(all[1]->name, "b");
    EXPECT_TRUE(log.ContainsFragment("Levels/L/C.json: /name: expected a string"));
    EXPECT_TRUE(Resources::LoadAll("Levels/None").empty());
}

// Read ahead at start-up, a level's templates are the very objects its start gets; a bad file
// is reported once, by the load that needs it, not by the read ahead.
TEST_F(AssetsFixture, PreloadFillsTheCacheLoadAllReadsAndLeavesFailuresToIt) {
    Write("Levels/L/A.json", R"({"name": "a"})");
    Write("Levels/L/B.json", R"({"name": 3})");
    LogCapture log;
    // Counts only the template that loaded; B is skipped without a word.
    EXPECT_EQ(Resources::Preload("Levels/L"), 1);
    EXPECT_FALSE(log.ContainsFragment("Levels/L/B.json"));
    SceneObject* ahead = Resources::LoadTemplate("Levels/L/A");
    // The file now differs from the cached object, so finding the old name below proves that
    // LoadAll did not read it again.
    Write("Levels/L/A.json", R"({"name": "changed on disk"})");
    auto all = Resources::LoadAll("Levels/L");
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0], ahead);
    EXPECT_EQ(all[0]->name, "a");
    EXPECT_TRUE(log.ContainsFragment("Levels/L/B.json: /name: expected a string"));
    EXPECT_EQ(Resources::Preload("../outside"), 0);
}

TEST_F(AssetsFixture, DataAssetsReadTheirFields) {
    Write("LevelConfig/Level00003.json", R"({"kind": 1, "label": "x"})");
    Write("LevelConfig/Level00004.json", R"({"kind": "one"})");
    auto cfg = Resources::Load<Config>("LevelConfig/Level00003");
    ASSERT_TRUE(cfg);
    EXPECT_EQ(cfg->kind, 1);
    EXPECT_EQ(cfg->label, "x");
    // A second load gives the same object, not a new one with equal fields.
    EXPECT_EQ(Resources::Load<Config>("LevelConfig/Level00003"), cfg);
    LogCapture log;
    EXPECT_FALSE(Resources::Load<Config>("LevelConfig/Level00004"));
    EXPECT_TRUE(log.ContainsFragment("LevelConfig/Level00004.json: /kind: expected an integer"));
    EXPECT_FALSE(Resources::Load<Config>("LevelConfig/Missing"));
}

// Manager refers to an object that comes later in the file, so references can be resolved only
// once every top-level object exists.
TEST_F(AssetsFixture, SceneFilesReferenceAcrossTopLevelObjects) {
    Write("Scenes/Main.json", R"({"objects": [
        {"name": "Manager", "components": [{"type": "Holder", "arrow": {"ref": "Camera/Pivot"}}]},
        {"name": "Camera", "children": [{"name": "Pivot"}]}]})");
    Scene scene;
    ASSERT_TRUE(Resources::LoadSceneInto(scene, "Scenes/Main"));
    SceneObject* m = scene.Find("Manager");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetComponent<Holder>()->arrow.get(), &scene.Find("Camera/Pivot")->transform());
    EXPECT_FALSE(Resources::LoadSceneInto(scene, "Scenes/None"));
}

// Numbers no double (or no field) holds are reported where they stand, in every kind of file,
// instead of escaping the loader or wrapping around.
TEST_F(AssetsFixture, NumbersOutOfRangeNameFileAndJsonPath) {
    Write("Templates/Good.json", R"({"name": "Good"})");
    // Loaded by several cases below through "template", to check that the outer file's error
    // carries the inner file's path along.
    Write("Templates/Huge.json", R"({"children": [{"name": "A"}, {"position": [0, 5555555555555E5555, 0]}]})");
    struct Case {
        const char* file;  // written, then loaded as what its folder says
        const char* text;
        const char* expected;
    };
    // Two limits are tested. Numbers too large for a double, like 1e400, are quoted as written;
    // numbers a double or a wide integer can hold may still not fit the field, such as 1e300 or
    // -1e39 in a float, or 5555555555555 in an int.
    const Case cases[] = {
        {"Templates/Bad.json", R"({"position": [1, 2, 1e400]})", "Templates/Bad.json: /position/2: the number 1e400 is too large"},
        {"Templates/Bad.json", R"({"children": [{"children": [{}, {"position": [1e400, 0, 0]}]}]})",
         "Templates/Bad.json: /children/0/children/1/position/0: the number 1e400 is too large"},
        {"Templates/Bad.json", R"({"components": [{"type": "Holder", "speed": 1e300}]})",
         "Templates/Bad.json: /components/0/speed: expected a number, 1e+300 is out of range"},
        {"Templates/Bad.json", R"({"scale": [1, 1, -1e39]})", "Templates/Bad.json: /scale/2: expected a number"},
        {"Templates/Bad.json", R"({"components": [{"type": "Holder", "ids": [1, 5555555555555]}]})",
         "Templates/Bad.json: /components/0/ids/1: expected an integer, 5555555555555 is out of range"},
        {"Templates/Bad.json", R"({"children": [{"template": "Templates/Huge"}]})",
         "Templates/Bad.json: /children/0/template: Templates/Huge.json: /children/1/position/1: the number "
         "5555555555555E5555 is too large"},
        {"Scenes/Bad.json", R"({"objects": [{"template": "Templates/Good"}, {"rotation": [0, 1e999, 0]}]})",
         "Scenes/Bad.json: /objects/1/rotation/1: the number 1e999 is too large"},
        {"Scenes/Bad.json", R"({"objects": [{"template": "Templates/Huge"}]})",
         "Scenes/Bad.json: /objects/0/template: Templates/Huge.json: /children/1/position/1"},
        {"LevelConfig/Bad.json", R"({"label": "x", "kind": -1e400})", "LevelConfig/Bad.json: /kind: the number -1e400 is too large"},
        {"LevelConfig/Bad.json", R"({"kind": 18446744073709551615})",
         "LevelConfig/Bad.json: /kind: expected an integer, 18446744073709551615 is out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Resources::Clear();
        Write(c.file, c.text);
        // Resources takes paths without the extension, so ".json" is cut off.
        const std::string path = fs::path(c.file).replace_extension().string();
        std::string error;
        // rfind from position 0 tests for a prefix; the folder decides which loader gets the file.
        if (path.rfind("Templates/", 0) == 0) {
            EXPECT_EQ(Resources::LoadTemplate(path, error), nullptr);
        } else if (path.rfind("Scenes/", 0) == 0) {
            // LoadSceneInto has no error parameter, so the message is taken from the last captured
            // log line.
            LogCapture log;
            Scene scene;
            EXPECT_FALSE(Resources::LoadSceneInto(scene, path));
            ASSERT_FALSE(log.lines.empty());
            error = log.lines.back().text;
        } else {
            EXPECT_FALSE(Resources::LoadAsset(typeid(Config), path, error));
        }
        // Even an error passed up through a nested template must stay on one line.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

// The file is a valid template, so the refusal must come from its shape: it has no "objects" list.
// Exactly one line is logged, and its path "/" means the document as a whole.
TEST_F(AssetsFixture, ATemplateGivenAsASceneIsNotAScene) {
    Write("Templates/Wall.json", R"({"name": "Wall", "components": [{"type": "Holder"}]})");
    LogCapture log;
    Scene scene;
    EXPECT_FALSE(Resources::LoadSceneInto(scene, "Templates/Wall"));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].text.find("Templates/Wall.json: /: not a scene"), std::string::npos) << log.lines[0].text;
}
