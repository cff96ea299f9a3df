/*
 * Renders small scenes through RenderSystem with a backend that records each camera's pass instead
 * of drawing it, then inspects the record. The fixture's helpers add cameras and boxes, and
 * DrawOrder turns a pass back into object names that can be compared. The tests cover sorting,
 * culling, material slots, camera hooks, lights, shadow casters and the UI list. Passes are
 * recorded in the order the cameras draw, lowest depth first, so a pass index follows depth and
 * not creation order.
 */
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/NullRenderBackend.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/UIDrawList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

// The scene creates the probes itself, so they reach the current test's list through this pointer.
// It is null outside a test's run, and probes then log nothing.
std::vector<std::string>* g_events = nullptr;

/// Logs the camera hooks it receives as "<object>.<hook>".
class CameraHookProbe : public Component {
public:
    void OnPreCull() override { Note("PreCull"); }
    void OnPreRender() override { Note("PreRender"); }
    void OnPostRender() override { Note("PostRender"); }

private:
    void Note(const char* hook) {
        if (g_events) g_events->push_back(name() + "." + hook);
    }
};

/// Keeps a light off while its camera draws, like the paint surface's texture camera.
class LightBlocker : public Component {
public:
    Ref<Light> light;
    void OnPreCull() override {
        if (light) light->SetEnabled(false);
    }
    void OnPostRender() override {
        if (light) light->SetEnabled(true);
    }
};

class RenderSystemTest : public ::testing::Test {
protected:
    Scene scene;
    NullRenderBackend* backend = nullptr;
    std::vector<std::string> events;

    void SetUp() override {
        // The two component types exist only here, so they are registered before a test adds them
        // to an object.
        TypeRegistry::Shared().Component<CameraHookProbe>("CameraHookProbe");
        TypeRegistry::Shared().Component<LightBlocker>("LightBlocker");
        backend = &RenderSystem::UseNullBackend();
        g_events = &events;
    }
    // Cleared because the event list is destroyed with the fixture, and the pointer must not
    // outlive it.
    void TearDown() override { g_events = nullptr; }

    // The default position is 10 units back on z, so boxes at positive z are in front of the
    // camera.
    Camera& AddCamera(const std::string& name, float depth, Vector3 pos = Vector3(0, 0, -10)) {
        SceneObject& o = scene.CreateObject(name);
        o.transform().SetPosition(pos);
        auto& cam = o.AddComponent<Camera>();
        cam.depth = depth;
        return cam;
    }
    MeshRenderer& AddBox(const std::string& name, Vector3 pos, std::shared_ptr<Material> m) {
        SceneObject& o = scene.CreateObject(name);
        o.transform().SetPosition(pos);
        o.AddComponent<MeshFilter>().sharedMesh = MeshPrimitives::Cube();
        auto& r = o.AddComponent<MeshRenderer>();
        r.sharedMaterials = {std::move(m)};
        return r;
    }
    std::vector<std::string> DrawOrder(std::size_t pass = 0) const {
        std::vector<std::string> out;
        // A missing pass gives an empty list, so the comparison in the test fails instead of
        // reading past the end.
        if (pass >= backend->passes().size()) return out;
        for (const DrawItem& d : backend->passes()[pass].draws) out.push_back(d.renderer->name());
        return out;
    }
};

TEST_F(RenderSystemTest, SortsByQueueThenDistance) {
    AddCamera("Cam", 0);
    auto opaque = std::make_shared<Material>("Lit");
    auto transparent = std::make_shared<Material>("Unlit");
    transparent->renderQueue = 3000;
    auto overlay = std::make_shared<Material>("Unlit");
    // A queue value between the opaque boxes and the transparent ones, to show that the queue
    // decides before distance does.
    overlay->renderQueue = 2450;
    AddBox("OpaqueFar", Vector3(0, 0, 20), opaque);
    AddBox("GlassNear", Vector3(0, 0, 2), transparent);
    AddBox("OpaqueNear", Vector3(0, 0, 3), opaque);
    AddBox("GlassFar", Vector3(0, 0, 30), transparent);
    AddBox("CutoutFar", Vector3(0, 0, 25), overlay);
    AddBox("Behind", Vector3(0, 0, -30), opaque);  // outside the view: culled

    RenderSystem::Render(scene, nullptr);
    ASSERT_EQ(backend->passes().size(), 1u);
    // The opaque boxes come nearest first, z 3 before 20. The box in queue 2450 follows although
    // it is farther than both. The transparent ones in queue 3000 come farthest first, z 30 before
    // 2, so that nearer glass blends over what lies behind it.
    EXPECT_EQ(DrawOrder(), (std::vector<std::string>{"OpaqueNear", "OpaqueFar", "CutoutFar", "GlassFar", "GlassNear"}));
}

TEST_F(RenderSystemTest, SortingOrderComesBeforeDistanceWithinAQueue) {
    AddCamera("Cam", 0);
    auto sprite = std::make_shared<Material>("Sprite");
    AddBox("FarBack", Vector3(0, 0, 30), sprite);
    // Added before \"Near\" at the same distance, so only the sorting order can put it last.
    AddBox("NearFront", Vector3(0, 0, 5), sprite).sortingOrder = 1;
    AddBox("Near", Vector3(0, 0, 5), sprite);
    RenderSystem::Render(scene, nullptr);
    EXPECT_EQ(DrawOrder(), (std::vector<std::string>{"FarBack", "Near", "NearFront"}));
}

TEST_F(RenderSystemTest, DisabledAndInactiveRenderersAreNotDrawn) {
    AddCamera("Cam", 0);
    auto m = std::make_shared<Material>("Lit");
    AddBox("Shown", Vector3(0, 0, 5), m);
    AddBox("Off", Vector3(0, 0, 6), m).SetEnabled(false);
    AddBox("Hidden", Vector3(0, 0, 7), m).sceneObject().SetActive(false);
    auto& later = AddBox("Later", Vector3(0, 0, 8), m);
    // Turning a renderer off and on again must bring it back into the draws, not leave it out.
    later.SetEnabled(false);
    later.SetEnabled(true);
    RenderSystem::Render(scene, nullptr);
    EXPECT_EQ(DrawOrder(), (std::vector<std::string>{"Shown", "Later"}));
}

TEST_F(RenderSystemTest, OneDrawPerMaterialSlot) {
    AddCamera("Cam", 0);
    auto& r = AddBox("Box", Vector3(0, 0, 5), std::make_shared<Material>("Lit"));
    RenderSystem::Render(scene, nullptr);
    ASSERT_EQ(backend->passes()[0].draws.size(), 1u);
    // Holds the renderer's own material, which the next step takes away to bring in the default
    // one.
    EXPECT_EQ(backend->passes()[0].draws[0].material, r.sharedMaterial());

    r.sharedMaterials.clear();  // a renderer without materials still shows, with the default one
    RenderSystem::Render(scene, nullptr);
    ASSERT_EQ(backend->passes()[0].draws.size(), 1u);
    EXPECT_EQ(backend->passes()[0].draws[0].material, RenderSystem::DefaultMaterial(RendererKind::Mesh));

    r.sharedMaterials = {std::make_shared<Material>("Lit"), std::make_shared<Material>("Unlit")};
    RenderSystem::Render(scene, nullptr);  // the cube has one sub-mesh: both draw it
    // Slots beyond the last sub-mesh draw that sub-mesh again, so two materials on the cube give
    // two draws of sub-mesh 0.
    ASSERT_EQ(backend->passes()[0].draws.size(), 2u);
    EXPECT_EQ(backend->passes()[0].draws[1].subMesh, 0);
}

TEST_F(RenderSystemTest, SubMeshesPastTheMaterialListAreDrawnWithTheDefaultAndReportedOnce) {
    AddCamera("Cam", 0);
    auto& r = AddBox("Box", Vector3(0, 0, 5), std::make_shared<Material>("Lit"));
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices(std::vector<Vector3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    mesh->SetSubMeshCount(3);
    for (int s = 0; s < 3; ++s) mesh->SetTriangles(std::vector<int>{0, 1, 2}, s);
    // Replaces the cube that AddBox set, leaving one material for three sub-meshes.
    r.GetComponent<MeshFilter>()->sharedMesh = mesh;
    LogCapture log;
    // Two frames, because a warning given on each frame would be counted twice below.
    for (int frame = 0; frame < 2; ++frame) {
        RenderSystem::Render(scene, nullptr);
        ASSERT_EQ(backend->passes()[0].draws.size(), 3u) << "no part of the mesh is hidden";
        EXPECT_EQ(backend->passes()[0].draws[0].material, r.sharedMaterial());
        for (int s = 1; s < 3; ++s) {
            EXPECT_EQ(backend->passes()[0].draws[static_cast<std::size_t>(s)].subMesh, s);
            EXPECT_EQ(backend->passes()[0].draws[static_cast<std::size_t>(s)].material, RenderSystem::DefaultMaterial(RendererKind::Mesh));
        }
    }
    EXPECT_EQ(1, log.Count("warning: MeshRenderer on \"Box\": 1 materials for 3 sub-meshes; the others are drawn with the default material"));
}

TEST_F(RenderSystemTest, CamerasRunTheirHooksInDepthOrder) {
    Camera& late = AddCamera("Late", 5);
    late.sceneObject().AddComponent<CameraHookProbe>();
    Camera& early = AddCamera("Early", -1);
    early.sceneObject().AddComponent<CameraHookProbe>();
    Camera& off = AddCamera("Off", 0);
    off.sceneObject().AddComponent<CameraHookProbe>();
    // Its depth of 0 lies between the other two, so a disabled camera that still ran would show up
    // in the middle of the events.
    off.SetEnabled(false);
    // A probe on an object without a camera must receive no camera hooks.
    auto& probeOnly = scene.CreateObject("NotACamera").AddComponent<CameraHookProbe>();
    (void)probeOnly;
    // A second probe on the same camera, switched off. If it were called, each of Early's events
    // would appear twice.
    auto& mutedProbe = early.sceneObject().AddComponent<CameraHookProbe>();
    mutedProbe.SetEnabled(false);

    RenderSystem::Render(scene, nullptr);
    // The first camera finishes all its hooks before the next one begins; hooks are not grouped by
    // kind across cameras.
    EXPECT_EQ(events, (std::vector<std::string>{"Early.PreCull", "Early.PreRender", "Early.PostRender", "Late.PreCull",
                                                "Late.PreRender", "Late.PostRender"}));
    ASSERT_EQ(backend->passes().size(), 2u);
    EXPECT_EQ(backend->passes()[0].name, "Early");
    EXPECT_EQ(backend->passes()[1].name, "Late");
    // Two cameras still make one frame for the backend.
    EXPECT_EQ(backend->frames(), 1);
}

TEST_F(RenderSystemTest, ACameraHookCanKeepALightOffForThatCameraOnly) {
    SceneObject& sun = scene.CreateObject("Sun");
    auto& light = sun.AddComponent<Light>();
    // The lower depth makes this camera draw first, so the main camera shows whether the light
    // came back.
    Camera& texCam = AddCamera("TexCam", -1);
    texCam.sceneObject().AddComponent<LightBlocker>().light = Ref<Light>(&light);
    AddCamera("Main", 0);

    RenderSystem::Render(scene, nullptr);
    ASSERT_EQ(backend->passes().size(), 2u);
    // The lights of a pass must be gathered after OnPreCull has run, or the light just switched
    // off would still be listed.
    EXPECT_TRUE(backend->passes()[0].lights.empty());
    // OnPostRender of the first camera switched the light on before the second camera collected
    // its own.
    EXPECT_EQ(backend->passes()[1].lights.size(), 1u);
    EXPECT_TRUE(light.enabled());
}

TEST_F(RenderSystemTest, ShadowCastersIncludeOpaqueMeshesOutsideTheView) {
    scene.CreateObject("Sun").AddComponent<Light>();
    AddCamera("Cam", 0);
    auto m = std::make_shared<Material>("Lit");
    AddBox("Inside", Vector3(0, 0, 5), m);
    // Too far to the side to be seen, but an object out of view can still cast a shadow into it.
    // Casters are therefore not limited to what the camera draws.
    AddBox("Outside", Vector3(40, 0, 5), m);
    auto glass = std::make_shared<Material>("Unlit");
    glass->renderQueue = 3000;
    AddBox("Glass", Vector3(0, 1, 5), glass);
    RenderSystem::Render(scene, nullptr);
    const CameraPass& pass = backend->passes()[0];
    EXPECT_EQ(DrawOrder(), (std::vector<std::string>{"Inside", "Glass"}));
    std::vector<std::string> casters;
    for (const DrawItem& d : pass.shadowCasters) casters.push_back(d.renderer->name());
    // The glass box is drawn but casts no shadow, because its queue marks it as transparent.
    EXPECT_EQ(casters, (std::vector<std::string>{"Inside", "Outside"}));
}

TEST_F(RenderSystemTest, UIListFollowsTheCameras) {
    AddCamera("Cam", 0);
    UIDrawList ui;
    ui.screenWidth = 720;
    ui.screenHeight = 1280;
    ui.commands.resize(3);
    RenderSystem::Render(scene, &ui);
    EXPECT_EQ(backend->ui().commands.size(), 3u);
    RenderSystem::Render(scene, nullptr);
    // Rendering without a list must empty the backend's copy, or the three commands of the
    // previous frame would remain.
    EXPECT_TRUE(backend->ui().commands.empty());
}

}  // namespace
