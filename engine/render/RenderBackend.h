#pragma once
// The one interface between the frame's draw lists and a graphics API (or none).

#include "engine/core/Math.h"
#include "engine/render/Camera.h"
#include "engine/render/DebugLine.h"
#include "engine/render/Light.h"
#include "engine/render/Renderer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Mesh;
class Material;
class RenderTexture;
struct UIDrawList;

/// One draw of one renderer: a sub-mesh (or the renderer's built geometry) with one material.
/// Pointers are valid for the frame being drawn only.
struct DrawItem {
    Renderer* renderer = nullptr;          ///< Who is drawn.
    RendererKind kind = RendererKind::Mesh;  ///< How its geometry is made.
    std::shared_ptr<Mesh> mesh;            ///< Mesh renderers: the mesh; otherwise null.
    int subMesh = 0;                       ///< Sub-mesh index into `mesh`.
    std::shared_ptr<Material> material;    ///< Material of this draw (a default one when the renderer has none).
    int renderQueue = 2000;                ///< The material's queue when sorted.
    float distance = 0.0f;                 ///< From the camera to the bounds' centre (units).
    Matrix4x4 localToWorld{1.0f};          ///< The renderer's transform when culled.
};

/// A light as one camera sees it.
struct LightData {
    LightType type = LightType::Directional;  ///< Directional or point.
    Vector3 position{0.0f};   ///< World position (units).
    Vector3 direction{0.0f, 0.0f, 1.0f};  ///< Direction of travel (world, unit).
    Color color{1.0f};        ///< Colour × intensity.
    float range = 10.0f;      ///< Point lights: reach (units).
    bool shadows = false;     ///< Directional: casts through the shadow map.
};

/// Everything a backend needs to draw one camera.
struct CameraPass {
    Camera* camera = nullptr;           ///< Valid during the frame only.
    std::string name;                   ///< Name of the camera's object (tests, logs).
    Matrix4x4 view{1.0f};               ///< Camera::worldToCameraMatrix.
    Matrix4x4 projection{1.0f};         ///< Camera::projectionMatrix.
    Vector3 position{0.0f};             ///< Camera position (world).
    Quaternion rotation = Math::Identity();  ///< Camera rotation (world).
    bool orthographic = false;          ///< Parallel projection.
    float fieldOfView = 60.0f;          ///< Vertical angle (degrees, perspective).
    float orthographicSize = 5.0f;      ///< Half the view height (units, orthographic).
    float nearClip = 0.3f;              ///< Near plane distance (units).
    float farClip = 1000.0f;            ///< Far plane distance (units).
    int width = 0;                      ///< Target width (px).
    int height = 0;                     ///< Target height (px).
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;  ///< What is cleared first.
    Color clearColor{0.0f};             ///< Clear colour (also the fog colour unless one is set).
    std::shared_ptr<RenderTexture> target;  ///< Null draws to the screen.
    std::vector<DrawItem> draws;        ///< Visible draws, in drawing order.
    std::vector<DrawItem> shadowCasters;  ///< Opaque casters anywhere (only when a light casts shadows).
    std::vector<LightData> lights;      ///< Enabled lights when the camera renders.
};

/// A graphics API behind the frame (chosen once at start-up): OpenGL with a window, or nothing.
class RenderBackend {
public:
    virtual ~RenderBackend() = default;

    /// Start of a frame drawn to a screen of this size (px).
    virtual void BeginFrame(int screenWidth, int screenHeight) {}
    /// Clears as the camera asks and draws its list.
    virtual void DrawCamera(const CameraPass& pass) = 0;
    /// Lines over everything drawn so far, seen through `pass`'s camera.
    virtual void DrawDebugLines(const CameraPass& pass, const std::vector<DebugLine>& lines) {}
    /// The screen-space UI, after every camera.
    virtual void DrawUI(const UIDrawList& list) {}
    /// End of the frame: the image is complete (the window then shows it).
    virtual void EndFrame() {}
    /// The last completed frame as RGBA8, top row first; false when there are no pixels.
    virtual bool ReadFrame(int& width, int& height, std::vector<std::uint8_t>& rgba) { return false; }
    /// Name for logs ("null", "OpenGL").
    virtual std::string name() const = 0;
};

}  // namespace engine
