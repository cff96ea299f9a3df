/*
 * Draws a frame by filling one CameraPass per camera and handing it to the installed backend,
 * followed by debug lines and the UI. Render interleaves the camera object's hooks with these
 * steps, while BuildPass takes the same steps without hooks. FillView has to come first, because
 * culling reads the pass's matrices, and lights come before shadow casters, because casters are
 * gathered only if a light needs them. The backend is one static object shared by all scenes.
 */
#include "engine/render/RenderSystem.h"

#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/DebugOverlay.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/NullRenderBackend.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderWorld.h"
#include "engine/render/Screen.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/UIDrawList.h"

#include <algorithm>
#include <array>

namespace engine {

namespace {

// Created on first use, so there is a backend even before SetBackend is called. Returned by
// reference so that the setters can replace it in place.
std::unique_ptr<RenderBackend>& Installed() {
    static std::unique_ptr<RenderBackend> backend = std::make_unique<NullRenderBackend>();
    return backend;
}

using Plane = Vector4;  // n·p + d >= 0 inside

// A point is inside when -w <= x <= w, and likewise for y and z; x + w >= 0 becomes the plane r3 +
// r0. The matrix is indexed column first, so each row is picked across the four columns. The
// planes are not normalised, which is enough for Visible because it tests only the sign.
std::array<Plane, 6> FrustumPlanes(const Matrix4x4& vp) {
    // Rows of the clip matrix combined (Gribb & Hartmann).
    const Vector4 r0(vp[0][0], vp[1][0], vp[2][0], vp[3][0]);
    const Vector4 r1(vp[0][1], vp[1][1], vp[2][1], vp[3][1]);
    const Vector4 r2(vp[0][2], vp[1][2], vp[2][2], vp[3][2]);
    const Vector4 r3(vp[0][3], vp[1][3], vp[2][3], vp[3][3]);
    return {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
}

// `reach` is how far the box extends along the plane normal, so a box is rejected only when its
// innermost corner is outside. For the plane x + 5 >= 0 and half-width 2, a centre at x = -6 gives
// 1 and stays, while -8 gives -1 and is culled. A box near a frustum corner can pass without being
// visible, which costs a draw but loses nothing.
bool Visible(const std::array<Plane, 6>& planes, const Bounds& b) {
    for (const Plane& p : planes) {
        const Vector3 n(p);
        const float reach = glm::dot(glm::abs(n), b.extents);
        if (glm::dot(n, b.center) + p.w + reach < 0.0f) return false;
    }
    return true;
}

bool HasGeometry(Renderer& r) {
    switch (r.kind()) {
        case RendererKind::Mesh: return static_cast<MeshRenderer&>(r).drawnMesh() != nullptr;
        case RendererKind::SkinnedMesh: return static_cast<SkinnedMeshRenderer&>(r).sharedMesh != nullptr;
        case RendererKind::Sprite: return static_cast<SpriteRenderer&>(r).sprite != nullptr;
        case RendererKind::Line: return static_cast<LineRenderer&>(r).positionCount() >= 2;
        case RendererKind::Particles: return static_cast<ParticleSystem&>(r).particleCount() > 0;
    }
    return false;
}

// By reference: a draw list is rebuilt every frame, and each copy of a shared pointer is an atomic
// count up and down.
const std::shared_ptr<Mesh>& MeshOf(Renderer& r) {
    // Gives the kinds without a mesh something to refer to that outlives the call.
    static const std::shared_ptr<Mesh> none;
    if (r.kind() == RendererKind::Mesh) return static_cast<MeshRenderer&>(r).drawnMesh();
    if (r.kind() == RendererKind::SkinnedMesh) return static_cast<SkinnedMeshRenderer&>(r).sharedMesh;
    return none;
}

// Appends one draw per material slot; extra materials draw the last sub-mesh again, and
// sub-meshes past the material list are drawn with the default material (and reported once), so
// a model given too few materials still shows all of itself.
template <class F>
void ForEachSlot(Renderer& r, F&& f) {
    const auto& mats = r.sharedMaterials;
    // At least one, so a renderer that reports no sub-meshes is still drawn once.
    const int subs = std::max(r.subMeshCount(), 1);
    if (mats.empty()) {
        auto fallback = RenderSystem::DefaultMaterial(r.kind());
        for (int i = 0; i < subs; ++i) f(i, fallback);
        return;
    }
    for (std::size_t i = 0; i < mats.size(); ++i) {
        // One sub-mesh with two materials is drawn twice as sub-mesh 0; three sub-meshes with one
        // material use it for 0 and leave 1 and 2 to the default below.
        const int sub = std::min(static_cast<int>(i), subs - 1);
        f(sub, mats[i] ? mats[i] : RenderSystem::DefaultMaterial(r.kind()));
    }
    if (static_cast<int>(mats.size()) < subs) {
        r.ReportMissingMaterials();
        for (int i = static_cast<int>(mats.size()); i < subs; ++i) f(i, RenderSystem::DefaultMaterial(r.kind()));
    }
}

void SortDraws(std::vector<DrawItem>& draws) {
    std::stable_sort(draws.begin(), draws.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.renderQueue != b.renderQueue) return a.renderQueue < b.renderQueue;
        if (a.renderer->sortingOrder != b.renderer->sortingOrder) return a.renderer->sortingOrder < b.renderer->sortingOrder;
        // The queues are equal here, so testing one side is enough. Opaque draws go near to far so
        // the depth test can reject hidden pixels; blended ones go far to near so each covers what
        // lies behind it. Full ties keep the collection order, because the sort is stable.
        if (a.renderQueue <= RenderSystem::kOpaqueQueueLimit) return a.distance < b.distance;
        return a.distance > b.distance;
    });
}

template <class Hook>
void CallHooks(SceneObject& object, const char* name, Hook hook) {
    // By index: a hook may add components to its own object.
    for (std::size_t i = 0; i < object.components().size(); ++i) {
        // The enabled state is read just before each call, so a component switched off by an
        // earlier hook is skipped, and one added by a hook is reached in the same loop.
        Component* c = object.components()[i].get();
        if (!c->isActiveAndEnabled()) continue;
        Scene::Invoke(*c, name, [&] { (c->*hook)(); });
    }
}

// Asked again after the hooks that precede drawing, since any of them may switch the camera off.
bool Usable(const Ref<Camera>& c) { return c && c->isActiveAndEnabled(); }

}  // namespace

void RenderSystem::SetBackend(std::unique_ptr<RenderBackend> backend) {
    Installed() = backend ? std::move(backend) : std::make_unique<NullRenderBackend>();
}

RenderBackend& RenderSystem::backend() { return *Installed(); }

NullRenderBackend& RenderSystem::UseNullBackend() {
    auto fresh = std::make_unique<NullRenderBackend>();
    // Taken before the move: the object stays where it is on the heap, so the reference holds
    // until another backend is installed.
    NullRenderBackend& ref = *fresh;
    Installed() = std::move(fresh);
    return ref;
}

// The four materials are built once and shared, so changing a returned one changes every renderer
// that falls back to it. Both mesh kinds get the lit one.
std::shared_ptr<Material> RenderSystem::DefaultMaterial(RendererKind kind) {
    static const auto lit = [] {
        auto m = std::make_shared<Material>("Lit");
        m->name = "Default-Lit";
        return m;
    }();
    static const auto sprite = [] {
        auto m = std::make_shared<Material>("Sprite");
        m->name = "Default-Sprite";
        return m;
    }();
    static const auto line = [] {
        auto m = std::make_shared<Material>("Line");
        m->name = "Default-Line";
        return m;
    }();
    static const auto particles = [] {
        auto m = std::make_shared<Material>("Particles");
        m->name = "Default-Particles";
        return m;
    }();
    switch (kind) {
        case RendererKind::Sprite: return sprite;
        case RendererKind::Line: return line;
        case RendererKind::Particles: return particles;
        default: return lit;
    }
}

namespace {

RenderWorld* WorldOf(Camera& camera) {
    Scene* scene = camera.sceneObject().scene();
    return scene ? scene->TryGet<RenderWorld>() : nullptr;
}

// Copies the camera's values, so a change made in OnPreRender does not alter the matrices or clear
// settings of the pass already filled.
void FillView(Camera& camera, CameraPass& pass) {
    pass.camera = &camera;
    pass.name = camera.sceneObject().name;
    pass.view = camera.worldToCameraMatrix();
    pass.projection = camera.projectionMatrix();
    pass.position = camera.transform().position();
    pass.rotation = camera.transform().rotation();
    pass.orthographic = camera.orthographic;
    pass.fieldOfView = camera.fieldOfView;
    pass.orthographicSize = camera.orthographicSize;
    pass.nearClip = camera.nearClipPlane;
    pass.farClip = camera.farClipPlane;
    pass.width = camera.pixelWidth();
    pass.height = camera.pixelHeight();
    pass.clearFlags = camera.clearFlags;
    pass.clearColor = camera.backgroundColor;
    pass.target = camera.targetTexture;
}

// Visible draws (casters == false) or every opaque shadow caster (casters == true).
void CollectDraws(RenderWorld& world, CameraPass& pass, bool casters) {
    // Projection times view gives planes in world space, the same space as the renderers' bounds.
    const auto planes = FrustumPlanes(pass.projection * pass.view);
    const Vector3 forward = pass.rotation * Vector3(0.0f, 0.0f, 1.0f);
    std::vector<DrawItem>& into = casters ? pass.shadowCasters : pass.draws;
    into.reserve(into.size() + world.renderers().size());
    for (Renderer* r : world.renderers()) {
        if (!r->isActiveAndEnabled() || !HasGeometry(*r)) continue;
        // Applies to the view only: a hidden renderer can still cast a shadow.
        if (!casters && r->hiddenFromView) continue;
        if (casters && (!r->castShadows || (r->kind() != RendererKind::Mesh && r->kind() != RendererKind::SkinnedMesh)))
            continue;
        const Bounds b = r->bounds();
        // Casters skip the frustum test, because an object outside the view can throw its shadow
        // into it.
        if (!casters && !Visible(planes, b)) continue;
        const Vector3 toCenter = b.center - pass.position;
        // Parallel rays make only the depth along the view matter. An offset of (3, 0, 4) with
        // forward +z counts as 4 in orthographic and 5 in perspective.
        const float distance = pass.orthographic ? glm::dot(toCenter, forward) : glm::length(toCenter);
        const std::shared_ptr<Mesh>& mesh = MeshOf(*r);
        const Matrix4x4 model = r->transform().localToWorldMatrix();
        ForEachSlot(*r, [&](int sub, const std::shared_ptr<Material>& m) {
            // Tested per material, so a mesh can cast from its opaque slots while its blended ones
            // are left out.
            if (casters && m->renderQueue > RenderSystem::kOpaqueQueueLimit) return;
            DrawItem item;
            item.renderer = r;
            item.kind = r->kind();
            item.mesh = mesh;
            item.subMesh = sub;
            item.material = m;
            item.renderQueue = m->renderQueue;
            item.distance = distance;
            item.localToWorld = model;
            into.push_back(std::move(item));
        });
    }
    // Casters keep the order of the world's list.
    if (!casters) SortDraws(pass.draws);
}

void CollectLights(RenderWorld& world, CameraPass& pass) {
    pass.lights.clear();
    for (Light* l : world.lights()) {
        if (!l->isActiveAndEnabled()) continue;
        LightData d;
        d.type = l->type;
        d.position = l->transform().position();
        d.direction = l->direction();
        // Intensity scales only the colour channels and may push them above 1: (1, 0.5, 0) at 2
        // becomes (2, 1, 0).
        d.color = Color(Vector3(l->color) * l->intensity, 1.0f);
        d.range = l->range;
        d.shadows = l->shadows && l->type == LightType::Directional;
        pass.lights.push_back(d);
    }
}

bool Shadowing(const CameraPass& pass) {
    return std::any_of(pass.lights.begin(), pass.lights.end(), [](const LightData& d) { return d.shadows; });
}

}  // namespace

CameraPass RenderSystem::BuildPass(Camera& camera) {
    CameraPass pass;
    FillView(camera, pass);
    if (RenderWorld* world = WorldOf(camera)) {
        CollectDraws(*world, pass, false);
        CollectLights(*world, pass);
        if (Shadowing(pass)) CollectDraws(*world, pass, true);
    }
    return pass;
}

void RenderSystem::Render(Scene& scene, const UIDrawList* ui) {
    RenderBackend& out = backend();
    out.BeginFrame(Screen::width, Screen::height);

    // A separate list, because hooks may enable or disable cameras and so change the world's own
    // list during the loop. A camera enabled by a hook is first drawn in the next frame.
    std::vector<Ref<Camera>> cameras;
    if (RenderWorld* world = scene.TryGet<RenderWorld>()) {
        for (Camera* c : world->cameras()) cameras.emplace_back(c);
    }
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](const Ref<Camera>& a, const Ref<Camera>& b) { return a->depth < b->depth; });

    for (const Ref<Camera>& cam : cameras) {
        if (!Usable(cam)) continue;
        SceneObject& object = cam->sceneObject();
        CallHooks(object, "OnPreCull", &Component::OnPreCull);
        // A camera switched off in OnPreCull gets no draw and no later hooks this frame.
        if (!Usable(cam)) continue;
        CameraPass pass;
        FillView(*cam, pass);
        RenderWorld* world = WorldOf(*cam);
        // View draws are fixed before OnPreRender, while shadow casters are gathered after it and
        // see its changes.
        if (world) CollectDraws(*world, pass, false);
        CallHooks(object, "OnPreRender", &Component::OnPreRender);
        if (!Usable(cam)) continue;
        // Lights are read after OnPreRender, so a camera hook can switch one off for this camera.
        if (world) {
            CollectLights(*world, pass);
            if (Shadowing(pass)) CollectDraws(*world, pass, true);
        }
        out.DrawCamera(pass);
        CallHooks(object, "OnPostRender", &Component::OnPostRender);
    }

    UIDrawList list;
    // Copied because the overlay may append its text, and the caller's list must stay unchanged.
    if (ui) list = *ui;
    if (list.screenWidth <= 0 || list.screenHeight <= 0) {
        list.screenWidth = Screen::width;
        list.screenHeight = Screen::height;
    }
    if (DebugOverlay::visible()) {
        // Skipped when the main camera belongs to another scene, whose view would not fit these
        // lines.
        if (Camera* main = Camera::main(); main && main->sceneObject().scene() == &scene) {
            auto lines = DebugOverlay::CollectLines();
            scene.ForEachServiceOf<DebugLineSource>([&](DebugLineSource& source) { source.AppendDebugLines(lines); });
            if (!lines.empty()) out.DrawDebugLines(BuildPass(*main), lines);
        }
        static float smoothedMs = 0.0f;
        const float ms = Time::unscaledDeltaTime * 1000.0f;
        // The first sample is taken whole, then each frame adds a tenth: 16 ms followed by 26 ms
        // shows 17.
        smoothedMs = smoothedMs <= 0.0f ? ms : smoothedMs * 0.9f + ms * 0.1f;
        DebugOverlay::AppendText(list, smoothedMs);
    }
    out.DrawUI(list);
    out.EndFrame();
}

}  // namespace engine
