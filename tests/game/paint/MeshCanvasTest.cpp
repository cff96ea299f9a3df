/*
 * Checks a component that paints through its renderer's material: shader switches, colours,
 * textures, render queue and an optional mesh collider. The fixture gives the renderer a shared
 * material and keeps a pointer to it, so tests can tell writes to the renderer's own copy from
 * writes that leak into the shared one. No frame runs during set-up, which leaves the state before
 * the first enable open to inspection.
 */
#include "game/game/GameWorld.h"

#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"
#include "paint/MeshCanvas.h"

using engine::Color;
using engine::Vector3;

namespace {

class MeshCanvasTest : public GameWorld {
protected:
    void SetUp() override {
        GameWorld::SetUp();
        engine::SceneObject& o = scene->CreateObject("Canvas");
        o.AddComponent<engine::MeshFilter>().sharedMesh = engine::MeshPrimitives::Cube();
        renderer = &o.AddComponent<engine::MeshRenderer>();
        shared = std::make_shared<engine::Material>("Canvas");
        renderer->sharedMaterials = {shared};
        canvas = &o.AddComponent<MeshCanvas>();
    }
    engine::MeshRenderer* renderer = nullptr;
    std::shared_ptr<engine::Material> shared;
    MeshCanvas* canvas = nullptr;
};

TEST_F(MeshCanvasTest, FirstEnableCapturesTheOwnMaterialAndSetsTheSwitches) {
    // Both getters must work before the first frame, when no material has been captured yet.
    EXPECT_FALSE(canvas->IsNormal());
    EXPECT_FALSE(canvas->GetMaterial());
    Frame();
    ASSERT_TRUE(canvas->GetMaterial());
    EXPECT_EQ(canvas->GetMaterial(), renderer->material());
    EXPECT_NE(canvas->GetMaterial(), shared);
    EXPECT_TRUE(canvas->IsNormal());
    EXPECT_FALSE(canvas->IsStencil());
    // The default of -1 separates a switch that was written as 0 from one that was never set.
    EXPECT_EQ(renderer->material()->GetInt("_IsNormal", -1), 1);
    EXPECT_EQ(renderer->material()->GetInt("_IsStencil", -1), 0);
    EXPECT_FALSE(shared->HasInt("_IsNormal"));
}

TEST_F(MeshCanvasTest, SetOpacityKeepsThePaperColour) {
    struct Case {
        bool paperFirst;
        float opacity;
        Color expected;
    };
    // Opacity replaces just the alpha: red with alpha 1 becomes (1, 0, 0, 0.5). With no paper
    // colour set, the colour part is black.
    for (const Case& c : {Case{true, 0.5f, Color(1, 0, 0, 0.5f)}, Case{false, 0.25f, Color(0, 0, 0, 0.25f)}}) {
        SCOPED_TRACE(c.paperFirst ? "after a paper colour" : "before any paper colour");
        MeshCanvas& fresh = scene->CreateObject("Fresh").AddComponent<MeshCanvas>();
        // The renderer is added after the canvas and no frame runs, so the setters have to find
        // the renderer and its material themselves.
        fresh.sceneObject().AddComponent<engine::MeshRenderer>().sharedMaterials = {shared};
        if (c.paperFirst) fresh.SetPaperColor(Color(1, 0, 0, 1));
        fresh.SetOpacity(c.opacity);
        EXPECT_EQ(fresh.PaperColor(), c.expected);
        EXPECT_EQ(fresh.sceneObject().GetComponent<engine::MeshRenderer>()->material()->GetColor("_Color"), c.expected);
    }
}

TEST_F(MeshCanvasTest, WriteOnlyParametersReachTheMaterial) {
    Frame();
    auto mask = std::make_shared<engine::Texture2D>(2, 2);
    canvas->SetMask(3);
    canvas->SetMaskColor(Color(0, 1, 0, 1));
    canvas->SetMaskTex(mask);
    canvas->SetRenderQueue(3105);
    canvas->SetIsStencil(true);
    auto m = renderer->material();
    EXPECT_EQ(m->GetInt("_IsMask"), 3);
    EXPECT_EQ(m->GetColor("_MaskColor"), Color(0, 1, 0, 1));
    EXPECT_EQ(m->GetTexture("_MaskTex"), mask);
    EXPECT_EQ(m->renderQueue, 3105);
    EXPECT_EQ(m->GetInt("_IsStencil"), 1);
    // The queue change must stay on the renderer's own copy, or other users of the shared material
    // would change their draw order too.
    EXPECT_EQ(shared->renderQueue, engine::Material::kTransparentQueue);
}

TEST_F(MeshCanvasTest, MainTextureOfAnotherKindIsALoggedNothing) {
    Frame();
    EXPECT_FALSE(canvas->MainTexture());
    auto painting = std::make_shared<engine::Texture2D>(4, 4);
    canvas->SetMainTexture(painting);
    EXPECT_EQ(canvas->MainTexture(), painting);

    engine::LogCapture log;
    // Set on the material directly, past the canvas, so the getter must read the material's
    // current texture and not one remembered from SetMainTexture. A render texture gives null and
    // a log entry.
    renderer->material()->SetTexture("_MainTex", std::make_shared<engine::RenderTexture>(8, 8));
    EXPECT_FALSE(canvas->MainTexture());
    EXPECT_TRUE(log.Contains("MeshCanvas: \"Canvas\": \"_MainTex\" holds a texture that is not a 2D texture"));
}

TEST_F(MeshCanvasTest, SetMaterialReplacesTheRenderersMaterial) {
    Frame();
    auto other = std::make_shared<engine::Material>("Canvas");
    canvas->SetMaterial(other);
    EXPECT_EQ(canvas->GetMaterial(), other);
    EXPECT_EQ(renderer->material(), other);
    // Later writes must follow the new material; a canvas still holding the captured one would
    // colour a material that is no longer drawn.
    canvas->SetPaperColor(Color(0, 0, 1, 1));
    EXPECT_EQ(other->GetColor("_Color"), Color(0, 0, 1, 1));
}

TEST_F(MeshCanvasTest, OneMeshColliderHitByRaysUntilDestroyed) {
    canvas->sceneObject().transform().SetPosition(Vector3(0, 0, 10));
    Frame();
    canvas->AddMeshCollider();
    // A second call must not stack another collider on the object.
    canvas->AddMeshCollider();
    EXPECT_EQ(canvas->sceneObject().GetComponents<engine::MeshCollider>().size(), 1u);
    Frame();
    engine::RaycastHit hit;
    ASSERT_TRUE(engine::Physics::Raycast(Vector3(0, 5, 10), Vector3(0, -1, 0), 20.0f, hit));
    // The cube is one unit high and centred on y = 0, so the ray from y = 5 meets its top face at
    // 0.5.
    EXPECT_NEAR(hit.point.y, 0.5f, 1e-3f);

    canvas->DestroyMeshCollider();
    // Removal takes effect once a frame has passed, so the component and the ray are checked after
    // it.
    Frame();
    EXPECT_EQ(canvas->sceneObject().GetComponent<engine::MeshCollider>(), nullptr);
    EXPECT_FALSE(engine::Physics::Raycast(Vector3(0, 5, 10), Vector3(0, -1, 0), 20.0f));
    canvas->DestroyMeshCollider();  // none left: nothing happens
    Frame();
}

}  // namespace
