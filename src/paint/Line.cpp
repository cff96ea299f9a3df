/*
 * Collects the points of one line and mirrors them in a line renderer. UpdateLine filters samples
 * by distance and passes the kept ones to SetPoint, which appends without a filter.
 */
#include "paint/Line.h"

#include "engine/core/Field.h"
#include "engine/core/Log.h"
#include "engine/render/LineRenderer.h"

#include <glm/geometric.hpp>

void Line::UpdateLine(engine::Vector3 mousePos) {
    if (!_points) {
        _points.emplace();
        SetPoint(mousePos);
        return;
    }
    // Measured from the last stored point, so slow movement adds up: after a point at x = 0, a
    // sample at 0.006 is dropped and one at 0.012 is kept.
    if (glm::distance(_points->back(), mousePos) > kMinPointDistance) SetPoint(mousePos);
}

void Line::SetPoint(engine::Vector3 point) {
    if (!_points) _points.emplace();
    _points->push_back(point);
    if (!LineRend) {
        engine::Log::Error("Line: \"" + name() + "\" has no line renderer to draw its points");
        return;
    }
    const int count = static_cast<int>(_points->size());
    LineRend->SetPositionCount(count);
    LineRend->SetPosition(count - 1, point);
}

void Line::Reset() {
    _points.reset();
    if (LineRend) LineRend->SetPositionCount(0);
}

void Line::Reflect(engine::FieldVisitor& v) { v("LineRend", LineRend); }
