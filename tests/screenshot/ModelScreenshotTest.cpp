// A model from a file, drawn by the window backend: its base colour texture and its vertex
// colours both reach the lit shader.

#include "engine/assets/ModelTemplate.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/GltfLoader.h"
#include "engine/render/Light.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/render/Texture2D.h"
#include "engine/render/Window.h"

#include "support/GltfBuilder.h"
#include "support/ShaderWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace engine;
using namespace testing_gltf;

namespace {

// Builds a one-quad model in memory, writes it to a temporary .glb and sends it through the
// loader, the template builder and a scene instance to a real window. The rendered frame is saved
// as a PNG, read back, and sampled at points found by projecting the quad's own coordinates
// through the camera. The window must be open before anything renders, and the files must stay on
// disk until the screenshot has been decoded.
TEST(ModelScreenshotTest, TexturedVertexColouredModel) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: the window tests need an X server (Xvfb)";
    Window window;
    std::string error;
    ASSERT_TRUE(window.Open(ShaderWindow(), error)) << error;

    // A 2 × 2 quad facing the file's +z: texture white on the left, cyan on the right (point
    // filtered); every vertex yellow. Drawn: yellow left (white × yellow), green right (cyan × yellow).
    Texture2D image(2, 1);
    image.SetPixel(0, 0, Color(1, 1, 1, 1));
    image.SetPixel(1, 0, Color(0, 1, 1, 1));
    GltfBuilder b;
    const int pos = b.Accessor(std::vector<float>{-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0}, kFloat, "VEC3", 4);
    const int nrm = b.Accessor(std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}, kFloat, "VEC3", 4);
    // Only u matters, since the image is one pixel high. It runs from 0 at x = -1 to 1 at x = 1,
    // so the two colours meet at x = 0.
    const int uv = b.Accessor(std::vector<float>{0, 1, 1, 1, 1, 0, 0, 0}, kFloat, "VEC2", 4);
    const int col = b.Accessor(std::vector<float>{1, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0}, kFloat, "VEC3", 4);
    // The two triangles share the diagonal from (-1, -1) to (1, 1) and wind counter-clockwise seen
    // from +z, which glTF takes as the front.
    const int idx = b.Accessor(std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3}, kUShort, "SCALAR", 6);
    // The PNG goes into the same buffer as the vertex data. The five accessors above took views 0
    // to 4, so this one is view 5.
    b.doc()["images"] = json::array({{{"bufferView", b.View(image.EncodeToPNG())}, {"mimeType", "image/png"}}});
    b.doc()["samplers"] = json::array({{{"magFilter", 9728}, {"minFilter", 9728}}});
    b.doc()["textures"] = json::array({{{"source", 0}, {"sampler", 0}}});
    b.doc()["materials"] = json::array({{{"name", "Painted"}, {"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}}}}}});
    b.doc()["meshes"] = json::array({{{"name", "Quad"},
                                      {"primitives", json::array({{{"attributes", {{"POSITION", pos}, {"NORMAL", nrm}, {"TEXCOORD_0", uv}, {"COLOR_0", col}}},
                                                                   {"indices", idx}, {"material", 0}}})}}});
    b.doc()["nodes"] = json::array({{{"name", "Quad"}, {"mesh", 0}}});
    const auto folder = std::filesystem::temp_directory_path() / ("contort-model-shot-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "Quad.glb").string();
    const auto bytes = b.Binary();
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // loader opens the file.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    GltfModel model;
    ASSERT_TRUE(GltfLoader::Load(file, model, error)) << error;
    const auto tree = ModelTemplate::Build(model, "Quad");

    Scene scene;
    SceneObject& camObject = scene.CreateObject("Main Camera");
    camObject.tag = "MainCamera";
    auto& camera = camObject.AddComponent<Camera>();
    camera.backgroundColor = Color(0, 0, 0, 1);
    camObject.transform().SetPosition(Vector3(0, 0, 4));
    camObject.transform().LookAt(Vector3(0, 0, 0));
    SceneObject& sun = scene.CreateObject("Sun");
    sun.AddComponent<Light>().shadows = false;
    // Turned towards -z, the way the camera looks, against the quad's +z normals.
    sun.transform().SetRotation(Math::LookRotation(Vector3(0, 0, -1)));
    scene.Instantiate(*tree);

    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_TRUE(window.PollEvents());
        RenderSystem::Render(scene, nullptr);
        window.Swap();
    }
    const std::string shotPath = (folder / "model.png").string();
    ASSERT_TRUE(window.SaveScreenshot(shotPath, error)) << error;
    Texture2D shot;
    ASSERT_TRUE(shot.LoadPNG(shotPath, error)) << error;
    // The picture is in memory by now, so the folder can go.
    std::filesystem::remove_all(folder);

    // The file's left is the viewer's left: the mirror into engine space keeps the picture.
    auto at = [&](float fileX, float fileY) {
        // Loading negates x, so a point given in file coordinates is negated too before
        // projecting: file x = -0.5 is looked up at engine x = 0.5.
        const Vector3 s = camera.WorldToScreenPoint(Vector3(-fileX, fileY, 0));
        return shot.GetPixel(static_cast<int>(s.x), static_cast<int>(s.y));
    };
    // x = ±0.5 falls at u = 0.25 and 0.75, the middle of each texel. The heights put samples on
    // both triangles: (-0.5, -0.6) lies below the diagonal, (-0.5, 0) above it.
    for (float y : {-0.6f, 0.0f, 0.6f}) {
        const Color left = at(-0.5f, y), right = at(0.5f, y);
        EXPECT_GT(left.r, 0.5f) << "left at " << y << ": " << left.r << " " << left.g << " " << left.b;
        EXPECT_GT(left.g, 0.5f);
        // Compared with red rather than a fixed level, so overall brightness matters less: with
        // red at 0.8, blue must stay under 0.4.
        EXPECT_LT(left.b, 0.5f * left.r) << "the yellow vertex colour takes the blue out of white";
        EXPECT_GT(right.g, 0.5f) << "right at " << y << ": " << right.r << " " << right.g << " " << right.b;
        EXPECT_LT(right.r, 0.5f * right.g) << "the texture's cyan takes the red out";
        EXPECT_LT(right.b, 0.5f * right.g) << "the vertex colour takes the blue out";
    }
    // The quad ends at y = 1, so this point shows the camera's black background.
    const Color outside = at(0.0f, 1.6f);
    EXPECT_LT(outside.r + outside.g + outside.b, 0.1f) << "nothing is drawn beyond the quad";
}

}  // namespace
