/*
 * Checks that the light named by a TexCamera is dark for that camera's pass and lit for the passes
 * around it. Each frame runs the render callback set up by the fixture, and the null backend notes
 * one pass per camera with the lights it received. LightProbe components look at the same light
 * from inside the camera hooks, so the tests see both what was drawn and when the switch happened.
 */
#include "game/game/GameWorld.h"

#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/NullRenderBackend.h"
#include "engine/render/RenderSystem.h"
#include "paint/TexCamera.h"

#include <string>
#include <vector>

namespace {

/// Records whether the light is on at each camera hook of its object (added after TexCamera).
class LightProbe : public engine::Component {
public:
    // Must be set before the first rendered frame, since Note reads it without a null check.
    engine::Light* light = nullptr;
    std::vector<std::string> seen;
    void OnPreCull() override { Note("cull"); }
    void OnPreRender() override { Note("render"); }
    void OnPostRender() override { Note("post"); }

private:
    void Note(const char* when) { seen.push_back(std::string(when) + (light->enabled() ? " on" : " off")); }
};

class TexCameraTest : public GameWorld {
protected:
    void SetUp() override {
        GameWorld::SetUp();
        backend = &engine::RenderSystem::UseNullBackend();
        loop->render = [this] { engine::RenderSystem::Render(*scene, nullptr); };
        light = &scene->CreateObject("Sun").AddComponent<engine::Light>();
    }
    void TearDown() override {
        engine::RenderSystem::UseNullBackend();
        GameWorld::TearDown();
    }
    engine::Camera& AddCamera(const std::string& name, float depth) {
        auto& camera = scene->CreateObject(name).AddComponent<engine::Camera>();
        camera.depth = depth;
        return camera;
    }
    // Finds the first recorded pass of that name, or null if that camera did not render. The pass
    // belongs to the backend.
    const engine::CameraPass* Pass(const std::string& name) const {
        for (const auto& p : backend->passes())
            if (p.name == name) return &p;
        return nullptr;
    }
    engine::NullRenderBackend* backend = nullptr;
    engine::Light* light = nullptr;
};

TEST_F(TexCameraTest, LightIsOffOnlyWhileItsCameraCullsAndRenders) {
    AddCamera("Before", 0);
    // Depths 0, 1 and 2 place one camera on each side of the texture camera, so a light that was
    // not switched back on would show in "After".
    engine::Camera& texCam = AddCamera("Tex", 1);
    texCam.sceneObject().AddComponent<TexCamera>().lightSource = engine::Ref<engine::Light>(light);
    auto& probe = texCam.sceneObject().AddComponent<LightProbe>();
    probe.light = light;
    auto& otherProbe = AddCamera("After", 2).sceneObject().AddComponent<LightProbe>();
    otherProbe.light = light;

    Frames(2);
    // Two frames with three cameras still give three passes, so the list does not pile up over
    // frames.
    ASSERT_EQ(backend->passes().size(), 3u);
    EXPECT_EQ(Pass("Before")->lights.size(), 1u);
    EXPECT_EQ(Pass("Tex")->lights.size(), 0u);
    EXPECT_EQ(Pass("After")->lights.size(), 1u);
    EXPECT_TRUE(light->enabled());
    const std::vector<std::string> texFrame{"cull off", "render off", "post on"};
    // The last three notes are the latest frame: one each for cull, render and post.
    EXPECT_EQ(std::vector<std::string>(probe.seen.end() - 3, probe.seen.end()), texFrame);
    const std::vector<std::string> otherFrame{"cull on", "render on", "post on"};
    EXPECT_EQ(std::vector<std::string>(otherProbe.seen.end() - 3, otherProbe.seen.end()), otherFrame);
}

TEST_F(TexCameraTest, WithoutALightTheCameraRendersAsUsual) {
    AddCamera("Tex", 0).sceneObject().AddComponent<TexCamera>();
    Frame();
    ASSERT_NE(Pass("Tex"), nullptr);
    EXPECT_EQ(Pass("Tex")->lights.size(), 1u);
    EXPECT_TRUE(light->enabled());
}

}  // namespace
