#include "game/game/GameWorld.h"

#include "engine/anim/Animation.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"
#include "paint/Line.h"
#include "paint/LineCreator.h"
#include "paint/MeshCanvas.h"
#include "paint/PlaneAnim.h"
#include "paint/TexCamera.h"

#include <set>

// The shipped sandbox scene, headless: every piece is wired from data alone.
TEST_F(GameWorld, SandboxSceneWiresEveryPaintPiece) {
    engine::Resources::SetRoot(CONTORT_DEFAULT_ASSETS);
    engine::LogCapture log;
    ASSERT_TRUE(engine::Resources::LoadSceneInto(*scene, "Scenes/Sandbox"));
    Frames(2);
    auto find = [this](const char* name) -> engine::SceneObject* {
        for (const auto& o : scene->roots())
            if (o->name == name) return o.get();
        return nullptr;
    };

    // Canvases: each shows a different combination of switches.
    std::set<std::tuple<int, int, int, float>> switches;
    int canvases = 0;
    for (const auto& o : scene->roots()) {
        auto* canvas = o->GetComponent<MeshCanvas>();
        if (!canvas) continue;
        ++canvases;
        auto m = o->GetComponent<engine::MeshRenderer>()->material();
        ASSERT_EQ(canvas->GetMaterial(), m);
        EXPECT_TRUE(canvas->MainTexture()) << o->name;
        switches.insert({m->GetInt("_IsNormal"), m->GetInt("_IsStencil"), m->GetInt("_IsMask"), m->GetColor("_Color").a});
    }
    EXPECT_GE(canvases, 5);
    EXPECT_EQ(switches.size(), static_cast<std::size_t>(canvases));

    // Picture-in-picture: the texture camera draws into the texture the screen shows, its light named.
    engine::SceneObject* texCamera = find("Texture Camera");
    ASSERT_NE(texCamera, nullptr);
    ASSERT_TRUE(texCamera->GetComponent<TexCamera>()->lightSource);
    auto target = texCamera->GetComponent<engine::Camera>()->targetTexture;
    ASSERT_TRUE(target);
    EXPECT_EQ(find("PiP Screen")->GetComponent<engine::MeshRenderer>()->material()->mainTexture(), target);

    // The plane owns its own copy of the picture and plays.
    engine::SceneObject* plane = find("AnimPlane");
    ASSERT_NE(plane, nullptr);
    auto* anim = plane->GetComponent<PlaneAnim>();
    ASSERT_TRUE(anim->mainTex);
    EXPECT_NE(anim->mainTex, engine::Resources::Load<engine::Texture2D>("Textures/Checker"));
    EXPECT_TRUE(plane->GetComponent<engine::Animation>()->isPlaying());

    // The main camera is orthographic, as the line creator needs, and its template carries a Line.
    ASSERT_NE(engine::Camera::main(), nullptr);
    EXPECT_TRUE(engine::Camera::main()->orthographic);
    auto* creator = find("Line Creator")->GetComponent<LineCreator>();
    ASSERT_TRUE(creator->LineTemplate);
    EXPECT_NE(creator->LineTemplate->GetComponent<Line>(), nullptr);
    for (const auto& line : log.lines) EXPECT_NE(line.level, engine::LogLevel::Error) << line.text;
}
