#pragma once
// A view into the scene: projection, clear, optional off-screen target, screen/world conversion.

#include "engine/core/Component.h"
#include "engine/core/EnumNames.h"
#include "engine/core/Math.h"
#include "engine/core/Ray.h"

#include <memory>
#include <vector>

namespace engine {

class RenderTexture;

/// What a camera clears before drawing.
enum class CameraClearFlags {
    SolidColor,  ///< Colour (to `backgroundColor`) and depth.
    Depth,       ///< Depth only; draws over what earlier cameras left.
    Nothing,     ///< Clears nothing.
};

/// Camera looking along its transform's forward (+z) axis with +y up. Screen points are pixels
/// from the bottom-left corner of its target, with z the distance in front of the camera
/// (units) measured along its forward axis.
class Camera : public Component {
public:
    bool orthographic = false;        ///< Parallel projection instead of perspective.
    float fieldOfView = 60.0f;        ///< Perspective: vertical view angle (degrees).
    float orthographicSize = 5.0f;    ///< Orthographic: half the view height (units).
    float nearClipPlane = 0.3f;       ///< Nearest drawn distance (units).
    float farClipPlane = 1000.0f;     ///< Farthest drawn distance (units).
    float depth = 0.0f;               ///< Cameras draw in increasing depth order.
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;  ///< What is cleared first.
    Color backgroundColor{0.56f, 0.80f, 0.96f, 1.0f};           ///< Clear colour.
    std::shared_ptr<RenderTexture> targetTexture;  ///< Draws into this texture instead of the screen.

    /// The enabled camera tagged "MainCamera", else the first enabled camera, else null.
    static Camera* main();
    /// Every enabled camera of the current scene, in drawing order.
    static std::vector<Camera*> allCameras();

    int pixelWidth() const;   ///< Width of the target (px): the texture's, else the screen's.
    int pixelHeight() const;  ///< Height of the target (px).
    float aspect() const;     ///< pixelWidth / pixelHeight.

    /// World to view space in the graphics API's right-handed convention (the camera looks along -z).
    Matrix4x4 worldToCameraMatrix() const;
    /// View space to clip space (depth -1..1).
    Matrix4x4 projectionMatrix() const;

    /// Screen point (px, px, distance) to world; perspective distance 0 gives the camera position.
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    /// World point to screen (px, px, distance along the forward axis).
    Vector3 WorldToScreenPoint(Vector3 world) const;
    /// Ray from the near plane through the screen point (x, y in px; z ignored).
    Ray ScreenPointToRay(Vector3 screen) const;
    /// Viewport point (0..1, 0..1, distance) to world.
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    /// World point to viewport (0..1, 0..1, distance).
    Vector3 WorldToViewportPoint(Vector3 world) const;

    void Reflect(FieldVisitor& visitor) override;
    void OnEnable() override;
    void OnDisable() override;

private:
    // Half extents of the view at distance 1 (perspective) or absolute (orthographic).
    Vector2 HalfExtents() const;
};

}  // namespace engine

CONTORT_ENUM_NAMES(engine::CameraClearFlags, {engine::CameraClearFlags::SolidColor, "SolidColor"},
                   {engine::CameraClearFlags::Depth, "Depth"}, {engine::CameraClearFlags::Nothing, "Nothing"});
