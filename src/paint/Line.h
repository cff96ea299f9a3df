#pragma once
// One drawn line: keeps its points and feeds them to a line renderer.

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

#include <optional>
#include <vector>

namespace engine {
class LineRenderer;
}  // namespace engine

/// On each line object; samples closer than 0.01 units to the last point are dropped.
class Line : public engine::Component {
public:
    /// Samples must be farther than this from the last stored point (world units).
    static constexpr float kMinPointDistance = 0.01f;

    engine::Ref<engine::LineRenderer> LineRend;  ///< Draws the points (from the line template).

    /// Adds `mousePos` (world) unless it is within 0.01 units of the last point; the first is always kept.
    void UpdateLine(engine::Vector3 mousePos);
    /// Appends `point` (world) and shows it as the renderer's last position.
    void SetPoint(engine::Vector3 point);
    /// Forgets every point; the next sample starts a new list.
    void Reset();
    /// The points so far, oldest first; empty (no list) before the first point and after Reset.
    const std::optional<std::vector<engine::Vector3>>& points() const { return _points; }

    void Reflect(engine::FieldVisitor& v) override;

private:
    std::optional<std::vector<engine::Vector3>> _points;
};
