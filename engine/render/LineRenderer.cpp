/*
 * Turns a list of points into a camera-facing strip of triangles. Both the strip and the bounds
 * start from WorldPositions, which applies the transform and closes the loop, so they agree on the
 * shape. BuildStrip measures the length along the line, places two edge vertices per point, then
 * joins neighbouring pairs into triangles appended to the caller's list.
 */
#include "engine/render/LineRenderer.h"

#include "engine/core/Field.h"
#include "engine/core/Transform.h"

#include <algorithm>

namespace engine {

void LineRenderer::SetPositionCount(int count) { positions.resize(static_cast<std::size_t>(std::max(count, 0)), Vector3(0.0f)); }

void LineRenderer::SetPosition(int index, Vector3 p) {
    if (index >= 0 && index < positionCount()) positions[static_cast<std::size_t>(index)] = p;
}

Vector3 LineRenderer::GetPosition(int index) const {
    return index >= 0 && index < positionCount() ? positions[static_cast<std::size_t>(index)] : Vector3(0.0f);
}

std::vector<Vector3> LineRenderer::WorldPositions() const {
    std::vector<Vector3> out = positions;
    if (!useWorldSpace) {
        const Matrix4x4 m = transform().localToWorldMatrix();
        for (auto& p : out) p = Vector3(m * Vector4(p, 1.0f));
    }
    // Closing needs at least three points: A, B, C becomes A, B, C, A, so the closing segment
    // counts towards the length too.
    if (loop && out.size() > 2) out.push_back(out.front());
    return out;
}

void LineRenderer::BuildStrip(Vector3 cameraPosition, Vector3 cameraForward, bool orthographic,
                              std::vector<ColorVertex>& out) const {
    const std::vector<Vector3> pts = WorldPositions();
    const std::size_t n = pts.size();
    if (n < 2) return;
    std::vector<float> along(n, 0.0f);
    for (std::size_t i = 1; i < n; ++i) along[i] = along[i - 1] + glm::length(pts[i] - pts[i - 1]);
    const float total = along.back();

    std::vector<ColorVertex> rows(2 * n);
    Vector3 lastSide(1.0f, 0.0f, 0.0f);
    for (std::size_t i = 0; i < n; ++i) {
        const Vector3 prev = pts[i == 0 ? 0 : i - 1];
        const Vector3 next = pts[i + 1 < n ? i + 1 : n - 1];
        Vector3 tangent = Math::Normalize(next - prev);
        const Vector3 view = orthographic ? cameraForward : pts[i] - cameraPosition;
        Vector3 side = Math::Normalize(glm::cross(tangent, view));
        // Reusing the previous side keeps the strip's width; the first point falls back to +x.
        if (side == Vector3(0.0f)) side = lastSide;  // the line points straight at the camera here
        lastSide = side;
        // Points at distances 0, 1 and 4 get t 0, 0.25 and 1. If all points coincide, the index
        // replaces the length to avoid dividing by zero.
        const float t = total > 0.0f ? along[i] / total : static_cast<float>(i) / static_cast<float>(n - 1);
        const float half = 0.5f * (startWidth + (endWidth - startWidth) * t);
        const Color c = startColor + (endColor - startColor) * t;
        rows[2 * i] = {pts[i] - side * half, Vector2(t, 0.0f), c, Vector2(t, 0.0f)};
        rows[2 * i + 1] = {pts[i] + side * half, Vector2(t, 1.0f), c, Vector2(t, 1.0f)};
    }
    out.reserve(out.size() + 6 * (n - 1));
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const ColorVertex& a = rows[2 * i];
        const ColorVertex& b = rows[2 * i + 1];
        const ColorVertex& c = rows[2 * i + 2];
        const ColorVertex& d = rows[2 * i + 3];
        // Both triangles share the diagonal a-d; three points give two segments, hence 12
        // vertices.
        out.insert(out.end(), {a, b, d, a, d, c});
    }
}

Bounds LineRenderer::bounds() const {
    const std::vector<Vector3> pts = WorldPositions();
    Bounds b;
    if (pts.empty()) {
        b.center = transform().position();
        return b;
    }
    b.SetMinMax(pts.front(), pts.front());
    for (const Vector3& p : pts) b.Encapsulate(p);
    // The strip's sideways direction depends on the camera, so the box grows by the larger half
    // width on every axis.
    b.extents += Vector3(0.5f * std::max(startWidth, endWidth));
    return b;
}

void LineRenderer::Reflect(FieldVisitor& v) {
    Renderer::Reflect(v);
    v("positions", positions);
    v("startWidth", startWidth);
    v("endWidth", endWidth);
    v("startColor", startColor);
    v("endColor", endColor);
    v("useWorldSpace", useWorldSpace);
    v("loop", loop);
}

}  // namespace engine
