/*
 * Writes one small file per asset kind into a temporary resource root and loads each through
 * Resources, checking a value that could only come from that file. The PNG comes first because the
 * material and the sprites refer to it. The root is shared by the whole process, so the test saves
 * the old one and puts it back at the end.
 */
#include "engine/anim/AnimationClip.h"
#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <string>
#include <unistd.h>

using namespace engine;
namespace fs = std::filesystem;

TEST(LoadersTest, EveryAssetKindLoadsFromItsFile) {
    fs::path root = fs::temp_directory_path() / ("contort-loaders-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "Textures");
    fs::create_directories(root / "Materials");
    fs::create_directories(root / "Sprites");
    std::string saved = Resources::root();
    Resources::SetRoot(root.string());
    Texture2D tex;
    std::string error;
    // 4 × 2 pixels of 4 bytes each, all 255: opaque white.
    ASSERT_TRUE(tex.Create(4, 2, std::vector<std::uint8_t>(4 * 2 * 4, 255)));
    ASSERT_TRUE(tex.SavePNG((root / "Textures/White.png").string(), error)) << error;
    std::ofstream(root / "Materials/Red.json") << R"({"shader": "Unlit", "colors": {"_Color": [1, 0, 0, 1]}, "textures": {"_MainTex": "Textures/White"}})";
    std::ofstream(root / "Sprites/Marker.json") << R"({"texture": "Textures/White", "pixelsPerUnit": 2})";

    auto material = Resources::Load<Material>("Materials/Red");
    ASSERT_TRUE(material);
    EXPECT_EQ(material->GetColor("_Color", Color(0)), Color(1, 0, 0, 1));
    EXPECT_TRUE(material->GetTexture("_MainTex"));
    auto whole = Resources::Load<Sprite>("Textures/White");
    ASSERT_TRUE(whole);
    // A texture loaded as a sprite covers all of the image at 100 pixels per unit: 4 / 100 by 2 /
    // 100.
    EXPECT_EQ(whole->size(), Vector2(0.04f, 0.02f));
    auto marker = Resources::Load<Sprite>("Sprites/Marker");
    ASSERT_TRUE(marker);
    // The same image at the file's 2 pixels per unit: 4 / 2 by 2 / 2.
    EXPECT_EQ(marker->size(), Vector2(2.0f, 1.0f));
    auto cube = Resources::Load<Mesh>("Primitives/Cube");
    ASSERT_TRUE(cube);
    // Four corners for each of six faces; corners are not shared between faces.
    EXPECT_EQ(cube->vertices().size(), 24u);
    // A material file's number beyond a double is placed in the file, like every other bad value.
    std::ofstream(root / "Materials/Huge.json") << R"({"shader": "Unlit", "floats": {"_Glossiness": 1e400}})";
    EXPECT_FALSE(Resources::LoadAsset(typeid(Material), "Materials/Huge", error));
    EXPECT_EQ(error, "Materials/Huge.json: /floats/_Glossiness: the number 1e400 is too large");
    Log::SetStderr(false);
    // The file exists but holds a material, so asking for a clip must give null. Logging to stderr
    // is off around it because the failure is expected.
    EXPECT_FALSE(Resources::Load<AnimationClip>("Materials/Red"));
    Log::SetStderr(true);
    Resources::SetRoot(saved);
    fs::remove_all(root);
}
