// Models as templates: node trees, materials and textures, clips by "Meshes/Name#Action", and the
// warnings for what a model holds that the engine leaves unused.

#include "engine/anim/AnimationClip.h"
#include "engine/anim/ClipBinding.h"
#include "engine/assets/Resources.h"
#include "engine/assets/TemplateDump.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/Texture2D.h"

#include "support/GltfBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

using namespace engine;
using namespace testing_gltf;
namespace fs = std::filesystem;

namespace {

// Compares axis by axis, so a failure tells which coordinate is off. The tolerance takes up the
// rounding of turned and multiplied floats.
void ExpectNear(Vector3 expected, Vector3 actual, float eps = 1e-4f) {
    EXPECT_NEAR(expected.x, actual.x, eps);
    EXPECT_NEAR(expected.y, actual.y, eps);
    EXPECT_NEAR(expected.z, actual.z, eps);
}

// A unit triangle in the file's space, as its own mesh.
int Triangle(GltfBuilder& b, const char* name, int material = -1, bool colours = false) {
    // Corners (0, 0, 0), (1, 0, 0) and (0, 1, 0). The tests follow corner 1 or 2 through the
    // mirror into engine space, so changing these numbers changes their expected positions.
    const int pos = b.Accessor(std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}, kFloat, "VEC3", 3);
    const int uv = b.Accessor(std::vector<float>{0, 1, 1, 1, 0, 0}, kFloat, "VEC2", 3);
    json prim = {{"attributes", {{"POSITION", pos}, {"TEXCOORD_0", uv}}}};
    if (colours) {
        prim["attributes"]["COLOR_0"] =
            b.Accessor(std::vector<std::uint8_t>{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 128}, kUByte, "VEC4", 3);
        // back() is the colour accessor only because it was added just before. The flag makes the
        // bytes fractions of 255, so the last alpha of 128 reads as about 0.502.
        b.doc()["accessors"].back()["normalized"] = true;
    }
    // With -1 the key is left out altogether, which is how a primitive without a material is
    // written.
    if (material >= 0) prim["material"] = material;
    // Made on first use, so that repeated calls append and the returned index is the one a node's
    // "mesh" should hold.
    if (!b.doc().contains("meshes")) b.doc()["meshes"] = json::array();
    b.doc()["meshes"].push_back({{"name", name}, {"primitives", json::array({prim})}});
    return static_cast<int>(b.doc()["meshes"].size()) - 1;
}

// Asks the callback for each pixel and returns the encoded file as bytes, ready to be embedded in
// a model. Coordinates are the engine's, with y = 0 at the bottom.
std::vector<std::uint8_t> Png(int w, int h, const std::function<Color(int, int)>& pixel) {
    Texture2D t(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) t.SetPixel(x, y, pixel(x, y));
    return t.EncodeToPNG();
}

// Gives each test an empty resource root of its own and restores the process-wide root and logging
// afterwards. Tests write their files with Write and then load them by paths relative to that
// root, without the extension.
class ModelTemplateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name together keep tests that run at the same time out of
        // each other's folders.
        root_ = fs::temp_directory_path() / ("contort-models-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that crashed may have left files behind under the same name.
        fs::remove_all(root_);
        fs::create_directories(root_ / "Meshes");
        // Must come before SetRoot, or TearDown would restore the temporary root.
        saved_ = Resources::root();
        Resources::SetRoot(root_.string());
        Log::SetStderr(false);
    }
    void TearDown() override {
        Resources::SetRoot(saved_);
        Log::SetStderr(true);
        fs::remove_all(root_);
    }
    void Write(const std::string& rel, const std::string& text) {
        fs::create_directories((root_ / rel).parent_path());
        // Binary mode, because a .glb passes through here as well and newline translation would
        // damage it. The unnamed stream closes at the end of the statement, so the file is
        // complete before anything loads it.
        std::ofstream(root_ / rel, std::ios::binary) << text;
    }

    fs::path root_;
    std::string saved_;
};

// Follows two nested nodes from a binary model, through a template that moves it, to objects in a
// scene. The expected positions combine the node transforms, the mirror across x and the
// template's own offset.
TEST_F(ModelTemplateTest, NodesBecomeObjectsWithTheirTransformsAndMeshes) {
    GltfBuilder b;
    const int body = Triangle(b, "Body");
    const int arm = Triangle(b, "Arm");
    // Sine and cosine of 45 degrees, half the angle, as a quaternion needs for a turn of 90
    // degrees.
    const float h = std::sqrt(0.5f);
    b.doc()["nodes"] = json::array({
        {{"name", "Base"}, {"mesh", body}, {"translation", {1, 2, 3}}, {"children", {1}}},
        // Turned 90 degrees about the file's +y and doubled.
        {{"name", "Arm"}, {"mesh", arm}, {"translation", {0, 1, 0}}, {"rotation", {0, h, 0, h}}, {"scale", {2, 2, 2}}},
    });
    b.doc()["scenes"] = json::array({{{"nodes", {0}}}});
    b.doc()["scene"] = 0;
    // A lambda called on the spot, turning the bytes into a string of the same length, zero bytes
    // included.
    Write("Meshes/Pair.glb", [&] {
        const auto bytes = b.Binary();
        return std::string(bytes.begin(), bytes.end());
    }());
    // The template uses the model as its base, sets a position on the root and adds one child of
    // its own.
    Write("Templates/Statue.json", R"({"template": "Meshes/Pair", "position": [0, 0, 10], "children": [{"name": "Plinth"}]})");

    SceneObject* t = Resources::LoadTemplate("Templates/Statue");
    ASSERT_TRUE(t);
    Scene scene;
    SceneObject& statue = scene.Instantiate(*t);
    EXPECT_EQ("Pair", statue.name) << "the model's root object is named after the file";
    ASSERT_TRUE(statue.transform().Find("Base/Arm"));
    EXPECT_TRUE(statue.transform().Find("Plinth")) << "overrides add to the model like to any template";
    SceneObject& base = statue.transform().Find("Base")->sceneObject();
    SceneObject& armObject = statue.transform().Find("Base/Arm")->sceneObject();

    // The file's (1, 2, 3) is mirrored to (-1, 2, 3), and the template's z of 10 is added.
    ExpectNear(Vector3(-1, 2, 13), base.transform().position());
    ASSERT_TRUE(armObject.GetComponent<MeshFilter>());
    ASSERT_TRUE(armObject.GetComponent<MeshRenderer>());
    const auto& mesh = *armObject.GetComponent<MeshFilter>()->sharedMesh;
    EXPECT_EQ("Arm", mesh.name);
    // Two meshes in one file must stay two assets, not one merged mesh shared by both nodes.
    EXPECT_NE(base.GetComponent<MeshFilter>()->sharedMesh, armObject.GetComponent<MeshFilter>()->sharedMesh);
    // File vertex (1, 0, 0) of the arm: (1, 2, 3) + (0, 1, 0) + turn(2, 0, 0) = (1, 3, 1), mirrored
    // across x into engine space and moved by the template's own position.
    const Vector3 world = Vector3(armObject.transform().localToWorldMatrix() * Vector4(mesh.vertices()[1], 1.0f));
    ExpectNear(Vector3(-1, 3, 11), world);
    // Mirroring flips positions and turns but leaves the scale positive.
    ExpectNear(Vector3(2, 2, 2), armObject.transform().localScale());
    ASSERT_EQ(1u, armObject.GetComponent<MeshRenderer>()->sharedMaterials.size());
    EXPECT_EQ("Default", armObject.GetComponent<MeshRenderer>()->sharedMaterials[0]->name)
        << "a primitive without a material gets the model's white default";
}

// A child entry with "path" instead of "name" changes an object the model already has. The first
// half checks what such an entry may change and that its neighbours stay as they were; the second
// half checks the error for each misuse.
TEST_F(ModelTemplateTest, OverridesReachAnyNodeByPath) {
    GltfBuilder b;
    b.doc()["materials"] = json::array({{{"name", "Stone"}}, {{"name", "Glass"}}});
    Triangle(b, "Body", 0);
    Triangle(b, "Arm", 0);
    b.doc()["meshes"][1]["primitives"].push_back(b.doc()["meshes"][1]["primitives"][0]);  // two slots, both Stone
    b.doc()["nodes"] = json::array({{{"name", "Base"}, {"mesh", 0}, {"children", {1}}}, {{"name", "Arm"}, {"mesh", 1}}});
    Write("Meshes/Pair.gltf", b.Text());
    // The model already gives the arm a MeshRenderer, so that entry edits it, while the
    // BoxCollider is new and gets added. Material slots are keyed by number: "1" swaps the second
    // slot and leaves slot 0 alone.
    Write("Templates/Statue.json", R"({"template": "Meshes/Pair", "children": [
        {"path": "Base/Arm", "tag": "Limb", "position": [0, 5, 0],
         "components": [{"type": "MeshRenderer", "sharedMaterials": {"1": "Meshes/Pair#Glass"}, "castShadows": false},
                        {"type": "BoxCollider", "size": [1, 2, 3]}],
         "children": [{"name": "Hand"}]}]})");

    SceneObject* t = Resources::LoadTemplate("Templates/Statue");
    ASSERT_TRUE(t);
    Scene scene;
    SceneObject& statue = scene.Instantiate(*t);
    // Base is the one child. A second would mean that the path entry had been read as a new
    // object.
    ASSERT_EQ(1u, statue.children().size()) << "a path overrides in place; it adds no object";
    SceneObject* arm = statue.Find("Base/Arm");
    ASSERT_TRUE(arm);
    EXPECT_EQ("Limb", arm->tag);
    ExpectNear(Vector3(0, 5, 0), arm->transform().localPosition());
    ASSERT_EQ(1u, arm->GetComponents<MeshRenderer>().size()) << "the model's renderer takes the overrides";
    const MeshRenderer& renderer = *arm->GetComponent<MeshRenderer>();
    ASSERT_EQ(2u, renderer.sharedMaterials.size());
    EXPECT_EQ("Stone", renderer.sharedMaterials[0]->name) << "slots not named keep their material";
    EXPECT_EQ("Glass", renderer.sharedMaterials[1]->name);
    EXPECT_FALSE(renderer.castShadows);
    ASSERT_TRUE(arm->GetComponent<BoxCollider>());
    ExpectNear(Vector3(1, 2, 3), arm->GetComponent<BoxCollider>()->size);
    EXPECT_TRUE(statue.Find("Base/Arm/Hand"));
    SceneObject* base = statue.Find("Base");
    EXPECT_NE("Limb", base->tag);
    EXPECT_TRUE(base->GetComponent<MeshRenderer>()->castShadows) << "the other node is untouched";
    EXPECT_FALSE(base->GetComponent<BoxCollider>());

    // Each way of getting it wrong names the file, the JSON path and what is there.
    struct Case {
        // The whole text of the template to load.
        const char* text;
        // What must follow the file's name in the error: the JSON path, then the reason.
        const char* expected;
    };
    // Base/Arm has two primitives and therefore slots 0 and 1, so slot 2 in the fifth case is the
    // first number out of range.
    const Case cases[] = {
        {R"({"template": "Meshes/Pair", "children": [{"path": "Base/Leg", "tag": "x"}]})",
         "/children/0/path: no object at \"Base/Leg\" below \"Pair\""},
        {R"({"template": "Meshes/Pair", "children": [{"path": "Base", "template": "Meshes/Pair"}]})",
         "/children/0/template: an object named by path is overridden in place"},
        {R"({"template": "Meshes/Pair", "children": [{"path": ""}]})", "/children/0/path: expected the path of an object below this one"},
        {R"({"template": "Meshes/Pair", "path": "Base"})", "/path: a path names an object to override"},
        {R"({"template": "Meshes/Pair", "children": [{"path": "Base/Arm", "components": [{"type": "MeshRenderer", "sharedMaterials": {"2": null}}]}]})",
         "/children/0/components/0/sharedMaterials/2: expected a material slot number below 2"},
        {R"({"template": "Meshes/Pair", "children": [{"path": "Base", "colour": 1}]})", "/children/0/colour: unknown key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The cases reuse one path, so what an earlier load left in the cache has to go before the
        // new text is read.
        Resources::Clear();
        Write("Templates/Bad.json", c.text);
        std::string error;
        EXPECT_EQ(nullptr, Resources::LoadTemplate("Templates/Bad", error));
        EXPECT_NE(std::string::npos, error.find(std::string("Templates/Bad.json: ") + c.expected)) << error;
    }
}

// Builds a two-bone rig with a clip, then checks three links in turn: the skin's joints become the
// bone objects, the bind pose leaves vertices in place, and sampling the clip moves the bones and
// the skinned vertices with them.
TEST_F(ModelTemplateTest, SkinnedMeshGetsItsBoneObjectsAndClipsPoseThem) {
    GltfBuilder b;
    // One vertex on the hips bone, two on the arm.
    const int pos = b.Accessor(std::vector<float>{0, 1, 0, 0, 2, 0, 1, 2, 0}, kFloat, "VEC3", 3);
    // Four joint numbers per vertex, of which only the first has weight. They count within the
    // skin's joint list, not within the nodes: 0 is the hips and 1 the arm.
    const int joints = b.Accessor(std::vector<std::uint8_t>{0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, kUByte, "VEC4", 3);
    const int weights = b.Accessor(std::vector<float>{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, kFloat, "VEC4", 3);
    // Matrices are stored column by column, so the move is in the last four numbers. Each undoes
    // its bone's position in the model: the arm sits 1 above the hips at 1, hence -2.
    std::vector<float> ibm = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1,   // hips at (0, 1, 0)
                              1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -2, 0, 1};  // arm at (0, 2, 0)
    const int inverseBind = b.Accessor(ibm, kFloat, "MAT4", 2);
    b.doc()["meshes"] = json::array(
        {{{"name", "Body"}, {"primitives", json::array({{{"attributes", {{"POSITION", pos}, {"JOINTS_0", joints}, {"WEIGHTS_0", weights}}}}})}}});
    // Later parts refer to nodes by their place here: 0 Rig, 1 Hips, 2 Arm, 3 Body. Body hangs
    // beside the hips, not below them, so its vertices can follow the bones only through the skin.
    b.doc()["nodes"] = json::array({
        {{"name", "Rig"}, {"children", {1, 3}}},
        {{"name", "Hips"}, {"translation", {0, 1, 0}}, {"children", {2}}},
        {{"name", "Arm"}, {"translation", {0, 1, 0}}},
        {{"name", "Body"}, {"mesh", 0}, {"skin", 0}},
    });
    // The order of the joints is also the order of the renderer's bones and of the inverse bind
    // matrices.
    b.doc()["skins"] = json::array({{{"joints", {1, 2}}, {"inverseBindMatrices", inverseBind}}});
    // "Raise": the arm turns 90 degrees about the file's +z over one second (linear); the hips
    // jump up by 1 at 0.5 s (step).
    const float h = std::sqrt(0.5f);
    const int times = b.Accessor(std::vector<float>{0, 1}, kFloat, "SCALAR", 2);
    // Quaternions as x, y, z, w: no turn at 0 s, then 90 degrees about z at 1 s.
    const int turns = b.Accessor(std::vector<float>{0, 0, 0, 1, 0, 0, h, h}, kFloat, "VEC4", 2);
    const int stepTimes = b.Accessor(std::vector<float>{0, 0.5f}, kFloat, "SCALAR", 2);
    // These keys are full local positions, not offsets from the node's own translation.
    const int moves = b.Accessor(std::vector<float>{0, 1, 0, 0, 2, 0}, kFloat, "VEC3", 2);
    // The first sampler names no interpolation, which in glTF means linear. The second asks for
    // STEP, so its value jumps at a key instead of gliding towards it.
    b.doc()["animations"] = json::array({{{"name", "Raise"},
                                          {"samplers", json::array({{{"input", times}, {"output", turns}},
                                                                    {{"input", stepTimes}, {"output", moves}, {"interpolation", "STEP"}}})},
                                          {"channels", json::array({{{"sampler", 0}, {"target", {{"node", 2}, {"path", "rotation"}}}},
                                                                    {{"sampler", 1}, {"target", {{"node", 1}, {"path", "translation"}}}}})}}});
    Write("Meshes/Rigged.gltf", b.Text());

    SceneObject* t = Resources::LoadTemplate("Meshes/Rigged");
    ASSERT_TRUE(t);
    Scene scene;
    SceneObject& model = scene.Instantiate(*t);
    Transform* hips = model.transform().Find("Rig/Hips");
    Transform* arm = model.transform().Find("Rig/Hips/Arm");
    ASSERT_TRUE(hips && arm);
    ASSERT_TRUE(model.transform().Find("Rig/Body"));
    auto* skinned = model.transform().Find("Rig/Body")->sceneObject().GetComponent<SkinnedMeshRenderer>();
    ASSERT_TRUE(skinned);
    ASSERT_EQ(2u, skinned->bones.size());
    EXPECT_EQ(hips, skinned->bones[0].get());
    EXPECT_EQ(arm, skinned->bones[1].get());
    // The skin names no root of its own; the joint above the other one is taken.
    EXPECT_EQ(hips, skinned->rootBone.get());

    std::vector<Vector3> positions, normals;
    // Baked before any sampling, while the bones still stand as the file places them.
    ASSERT_TRUE(skinned->BakeWorld(positions, normals));
    ExpectNear(Vector3(-1, 2, 0), positions[2]);  // the bind pose puts every vertex where the file has it

    auto clip = Resources::Load<AnimationClip>("Meshes/Rigged#Raise");
    ASSERT_TRUE(clip);
    EXPECT_FLOAT_EQ(1.0f, clip->length);
    ClipBinding binding;
    // Has to exist before Bind, which is where a channel without a matching object would be
    // logged.
    LogCapture log;
    binding.Bind(clip, model.transform(), "test");
    EXPECT_TRUE(log.lines.empty()) << "every channel finds its bone: " << (log.lines.empty() ? "" : log.lines[0].text);

    // Sampling exactly at the clip's length must give the last key, not wrap round to the first.
    binding.Sample(1.0f);
    // The arm's vertex (1, 2, 0) turns about the arm bone at (0, 2, 0) to (0, 3, 0) in the file;
    // mirrored: from (-1, 2, 0) to (0, 3, 0) in the engine, and the hips have jumped up by 1.
    ASSERT_TRUE(skinned->BakeWorld(positions, normals));
    ExpectNear(Vector3(0, 4, 0), positions[2]);
    // The key's 2 replaces the hips' resting height of 1; adding the two would give 3.
    ExpectNear(Vector3(0, 2, 0), hips->localPosition());
    binding.Sample(0.5f);
    EXPECT_TRUE(Math::Equal(Math::AngleAxis(-45.0f, Vector3(0, 0, 1)), arm->localRotation()))
        << "halfway: 45 degrees, turned the other way round by the mirror";
    ExpectNear(Vector3(0, 2, 0), hips->localPosition());  // a step key holds from its own time
    // Just before the second key the first still holds. A linear channel would already be at 1.98.
    binding.Sample(0.49f);
    ExpectNear(Vector3(0, 1, 0), hips->localPosition());
}

// One mesh with two primitives covers both material setups: an embedded texture with a cut-out
// alpha and both sides drawn, and a texture from a file beside the model with blending and the
// second coordinate set.
TEST_F(ModelTemplateTest, MaterialsKeepColourTextureAlphaAndSides) {
    GltfBuilder b;
    // 2 × 2 texture: red bottom-left in the engine's image (the file's rows run top to bottom).
    const auto png = Png(2, 2, [](int x, int y) { return x == 0 && y == 0 ? Color(1, 0, 0, 1) : Color(0, 0, 1, 1); });
    // The first image is stored in the model's own buffer. The second is a path counted from the
    // model's folder, so it leads from Meshes to Textures/Beside.png under the root.
    b.doc()["images"] = json::array({{{"bufferView", b.View(png)}, {"mimeType", "image/png"}}, {{"uri", "../Textures/Beside.png"}}});
    // Read back below as the Point filter and the Clamp wrap mode.
    b.doc()["samplers"] = json::array({{{"magFilter", 9728}, {"wrapS", 33071}}});
    b.doc()["textures"] = json::array({{{"source", 0}, {"sampler", 0}}, {{"source", 1}}});
    b.doc()["materials"] = json::array({
        {{"name", "Paint"}, {"pbrMetallicRoughness", {{"baseColorFactor", {1, 0.5, 0.25, 1}}, {"baseColorTexture", {{"index", 0}}}}},
         {"alphaMode", "MASK"}, {"alphaCutoff", 0.3}, {"doubleSided", true}},
        {{"name", "Glass"}, {"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 1}, {"texCoord", 1}}}}}, {"alphaMode", "BLEND"}},
    });
    Triangle(b, "Painted", 0, true);
    // The copy brings material 0 with it, so the next line has to point it at Glass.
    b.doc()["meshes"][0]["primitives"].push_back(b.doc()["meshes"][0]["primitives"][0]);
    b.doc()["meshes"][0]["primitives"][1]["material"] = 1;
    // Glass samples set 1, so the primitive needs one. It can share the accessor of set 0, as only
    // the presence of the set is checked.
    b.doc()["meshes"][0]["primitives"][1]["attributes"]["TEXCOORD_1"] = b.doc()["meshes"][0]["primitives"][1]["attributes"]["TEXCOORD_0"];
    b.doc()["nodes"] = json::array({{{"name", "Painted"}, {"mesh", 0}}});
    Write("Meshes/Painted.gltf", b.Text());
    // A single green pixel, unlike any in the embedded image, so mixing up the two textures would
    // show.
    Texture2D beside(1, 1);
    beside.SetPixel(0, 0, Color(0, 1, 0, 1));
    std::string error;
    fs::create_directories(root_ / "Textures");
    ASSERT_TRUE(beside.SavePNG((root_ / "Textures/Beside.png").string(), error)) << error;

    SceneObject* t = Resources::LoadTemplate("Meshes/Painted");
    ASSERT_TRUE(t);
    // Looks at the template itself; materials can be checked without making an instance in a
    // scene.
    auto* renderer = t->transform().Find("Painted")->sceneObject().GetComponent<MeshRenderer>();
    ASSERT_TRUE(renderer);
    ASSERT_EQ(2u, renderer->sharedMaterials.size());
    const Material& paint = *renderer->sharedMaterials[0];
    EXPECT_EQ("Paint", paint.name);
    EXPECT_EQ("Lit", paint.shader());
    EXPECT_EQ(Color(1, 0.5f, 0.25f, 1), paint.color());
    EXPECT_EQ(0, paint.GetInt("_Cull")) << "double-sided";
    EXPECT_FLOAT_EQ(0.3f, paint.GetFloat("_Cutoff"));
    // A cut-out pixel is either drawn or dropped, so MASK stays in the opaque queue and only BLEND
    // moves to the transparent one.
    EXPECT_EQ(Material::kOpaqueQueue, paint.renderQueue);
    auto texture = std::dynamic_pointer_cast<Texture2D>(paint.mainTexture());
    ASSERT_TRUE(texture);
    // Red at the bottom left after encoding and loading shows that the row order is turned an even
    // number of times on the way.
    EXPECT_EQ(Color(1, 0, 0, 1), texture->GetPixel(0, 0));
    EXPECT_EQ(Color(0, 0, 1, 1), texture->GetPixel(1, 1));
    EXPECT_EQ(FilterMode::Point, texture->filterMode);
    EXPECT_EQ(TextureWrapMode::Clamp, texture->wrapMode);

    const Material& glass = *renderer->sharedMaterials[1];
    EXPECT_EQ(Material::kTransparentQueue, glass.renderQueue) << "blended";
    // The value for a material that does not ask for both sides, against 0 for Paint.
    EXPECT_EQ(2, glass.GetInt("_Cull"));
    EXPECT_EQ(1, glass.GetInt("_MainTexUV")) << "sampled with the second texture coordinate set";
    auto external = std::dynamic_pointer_cast<Texture2D>(glass.mainTexture());
    ASSERT_TRUE(external);
    EXPECT_EQ(Color(0, 1, 0, 1), external->GetPixel(0, 0));
    // The addresses are compared: loading the part by name must give the very object in the
    // renderer's slot, not an equal copy.
    EXPECT_EQ(Resources::Load<Material>("Meshes/Painted#Glass").get(), &glass) << "materials are parts of the model";

    const Mesh& mesh = *t->transform().Find("Painted")->sceneObject().GetComponent<MeshFilter>()->sharedMesh;
    // Both primitives go into one mesh, 3 vertices each, even though they read the same accessors.
    ASSERT_EQ(6u, mesh.colors().size());
    EXPECT_EQ(Color(1, 0, 0, 1), mesh.colors()[0]);
    EXPECT_NEAR(128.0f / 255.0f, mesh.colors()[2].a, 1e-6f);
    // Only the second primitive has this set, yet it spans all 6 vertices, so one vertex number
    // fits every array of the mesh.
    EXPECT_EQ(6u, mesh.uv(1).size());
}

// Each case adds one unused thing to an otherwise plain model. The model must still load, and the
// log must hold that single warning and nothing else.
TEST_F(ModelTemplateTest, UnusedPartsGiveOneWarningEachNamingFileAndPart) {
    struct Case {
        const char* name;
        // Runs after the triangle, its node and the default scene are in place, so it may extend
        // them.
        std::function<void(GltfBuilder&)> add;
        const char* part;
    };
    const Case cases[] = {
        {"shape keys",
         [](GltfBuilder& b) {
             const int delta = b.Accessor(std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, 1}, kFloat, "VEC3", 3);
             b.doc()["meshes"][0]["primitives"][0]["targets"] = json::array({{{"POSITION", delta}}});
         },
         "meshes[0].primitives[0] (Thing): shape keys are not used (1)"},
        {"camera",
         [](GltfBuilder& b) {
             b.doc()["cameras"] = json::array({{{"type", "perspective"}, {"perspective", {{"yfov", 1.0}, {"znear", 0.1}}}}});
         },
         "cameras: cameras are not used (1)"},
        {"extension", [](GltfBuilder& b) { b.doc()["extensionsUsed"] = json::array({"KHR_materials_sheen"}); },
         "extensionsUsed: extension KHR_materials_sheen is not used"},
        {"second scene",
         [](GltfBuilder& b) {
             b.doc()["scenes"].push_back({{"nodes", {0}}});
         },
         "scenes[1]: only the default scene is used"},
        {"attribute",
         [](GltfBuilder& b) {
             // Borrows an accessor that is already there, so that the odd name is the only thing
             // to warn about.
             b.doc()["meshes"][0]["primitives"][0]["attributes"]["_PRESSURE"] = 0;
         },
         "meshes[0].primitives[0]: attribute _PRESSURE is not used"},
    };
    int n = 0;
    for (const Case& c : cases) {
        GltfBuilder b;
        Triangle(b, "Thing");
        b.doc()["nodes"] = json::array({{{"name", "Thing"}, {"mesh", 0}}});
        b.doc()["scenes"] = json::array({{{"nodes", {0}}}});
        c.add(b);
        // A fresh path per case, so no model is answered from the cache of an earlier one, which
        // would give no warning.
        const std::string path = "Meshes/Model" + std::to_string(n++);
        Write(path + ".gltf", b.Text());
        LogCapture log;
        ASSERT_TRUE(Resources::LoadTemplate(path)) << c.name;
        // A second request for the same file, as a mesh this time. Reading the file again would
        // repeat the warning and break the count below.
        ASSERT_TRUE(Resources::Load<Mesh>(path)) << c.name;
        const std::string expected = "warning: " + (root_ / (path + ".gltf")).string() + ": " + c.part;
        EXPECT_EQ(1, log.Count(expected)) << c.name << ": " << (log.lines.empty() ? "(no line)" : log.lines[0].text);
        // Catches any further line as well, such as a different warning about the same part.
        EXPECT_EQ(1u, log.lines.size()) << c.name << ": read once, warned once";
    }
}

// Asks for parts the model lacks. LoadAsset is used because it hands the error back as text, which
// is compared whole; a missing mesh also lists the names that could have been meant.
TEST_F(ModelTemplateTest, PartsThatDoNotExistNameTheFileAndWhatIsThere) {
    GltfBuilder b;
    Triangle(b, "Thing");
    b.doc()["nodes"] = json::array({{{"name", "Thing"}, {"mesh", 0}}});
    Write("Meshes/Thing.gltf", b.Text());
    std::string error;
    EXPECT_FALSE(Resources::LoadAsset(typeid(AnimationClip), "Meshes/Thing#Walk", error));
    EXPECT_EQ((root_ / "Meshes/Thing.gltf").string() + ": no animation called \"Walk\"", error);
    EXPECT_FALSE(Resources::LoadAsset(typeid(Mesh), "Meshes/Thing#Other", error));
    EXPECT_EQ((root_ / "Meshes/Thing.gltf").string() + ": no mesh called \"Other\" (it has Thing)", error);
    EXPECT_FALSE(Resources::LoadAsset(typeid(Material), "Materials/Thing#Other", error)) << "parts only come from models";
}

// Checks the dump in two steps: first that it has the expected values and asset references, then
// that loading it as a template and dumping again gives equal JSON.
TEST_F(ModelTemplateTest, DumpWritesTemplateJsonThatReadsBackToTheSameTree) {
    GltfBuilder b;
    Triangle(b, "Thing", 0);
    // Added after the triangle that uses material 0, which is fine because the index is resolved
    // only when the written file is loaded.
    b.doc()["materials"] = json::array({{{"name", "Stone"}}});
    b.doc()["nodes"] = json::array({{{"name", "Thing"}, {"mesh", 0}, {"translation", {1, 0, 0}}}});
    Write("Meshes/Thing.gltf", b.Text());
    SceneObject* t = Resources::LoadTemplate("Meshes/Thing");
    ASSERT_TRUE(t);
    const json dump = TemplateDump::ToJson(*t);
    EXPECT_EQ("Thing", dump["name"]);
    // dump["name"] above is the root, named after the file; this is the node below it, which
    // happens to have the same name.
    const json& thing = dump["children"][0];
    // The dump is in engine space, so the file's x of 1 comes out as -1.
    EXPECT_EQ(json({-1.0, 0.0, 0.0}), thing["position"]);
    ASSERT_EQ(2u, thing["components"].size());
    EXPECT_EQ("MeshFilter", thing["components"][0]["type"]);
    // Meshes and materials are written as references into the model by name, not as data, so the
    // dumped template still needs the model file.
    EXPECT_EQ("Meshes/Thing#Thing", thing["components"][0]["sharedMesh"]);
    EXPECT_EQ(json::array({"Meshes/Thing#Stone"}), thing["components"][1]["sharedMaterials"]);

    Write("Templates/Again.json", dump.dump());
    SceneObject* again = Resources::LoadTemplate("Templates/Again");
    ASSERT_TRUE(again) << "the dump is a template the reader takes";
    // Comparing the dumps covers every name, transform and component the dump writes without
    // listing them here.
    EXPECT_EQ(dump, TemplateDump::ToJson(*again));
}

}  // namespace
