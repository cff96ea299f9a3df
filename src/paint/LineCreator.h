#pragma once
// Draws lines with the pointer: each press starts a new line object, the drag adds its points.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class SceneObject;
}  // namespace engine

class Line;

/// Place under an orthographic main camera: pointer positions become points at depth 0, z = 0.
class LineCreator : public engine::Component {
public:
    engine::Ref<engine::SceneObject> LineTemplate;  ///< Line object made for each press; carries a Line.

    /// The line being drawn, or null between presses.
    Line* activeLine() const { return _activeLine.get(); }

    void Update() override;
    void Reflect(engine::FieldVisitor& v) override;

private:
    engine::Ref<Line> _activeLine;
};
