#pragma once
// A polyline drawn as a flat strip that always faces the camera.

#include "engine/render/ColorVertex.h"
#include "engine/render/Renderer.h"

#include <vector>

namespace engine {

/// Renderer of a list of points joined by a camera-facing strip. Width and colour run from the
/// start values at the first point to the end values at the last, by length along the line.
class LineRenderer : public Renderer {
public:
    std::vector<Vector3> positions;  ///< The points, world space unless `useWorldSpace` is off (units).
    float startWidth = 0.1f;         ///< Strip width at the first point (units).
    float endWidth = 0.1f;           ///< Strip width at the last point (units).
    Color startColor{1.0f};          ///< Colour at the first point.
    Color endColor{1.0f};            ///< Colour at the last point.
    bool useWorldSpace = true;       ///< Points are world positions; otherwise in the object's space.
    bool loop = false;               ///< Joins the last point back to the first.

    /// Number of points.
    int positionCount() const { return static_cast<int>(positions.size()); }
    /// Resizes the point list; new points are at the origin, surplus ones are dropped.
    void SetPositionCount(int count);
    /// Sets point `index`; ignored outside 0..positionCount()-1.
    void SetPosition(int index, Vector3 position);
    /// Point `index`, or the origin outside the list.
    Vector3 GetPosition(int index) const;
    /// Replaces every point.
    void SetPositions(std::vector<Vector3> points) { positions = std::move(points); }
    /// Same width at both ends (units).
    void SetWidth(float width) { startWidth = endWidth = width; }
    /// Same colour at both ends.
    void SetColor(Color c) { startColor = endColor = c; }

    /// The points in world space.
    std::vector<Vector3> WorldPositions() const;
    /// Triangles of the strip (three vertices each, world space) facing a camera at
    /// `cameraPosition` looking along `cameraForward`; orthographic cameras face all points the same way.
    void BuildStrip(Vector3 cameraPosition, Vector3 cameraForward, bool orthographic,
                    std::vector<ColorVertex>& out) const;

    Bounds bounds() const override;
    RendererKind kind() const override { return RendererKind::Line; }

    void Reflect(FieldVisitor& visitor) override;
};

}  // namespace engine
