/*
 * Turns pointer drags into line objects. A press instantiates the template and remembers its Line,
 * each update while the button is held passes the pointer's world position to that Line, and the
 * release lets go of it. The finished object stays in the scene.
 */
#include "paint/LineCreator.h"

#include "engine/core/Field.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "paint/Line.h"

void LineCreator::Update() {
    if (engine::Input::GetPointerButtonDown(0)) {
        if (!LineTemplate) {
            engine::Log::Error("LineCreator: \"" + name() + "\" has no line template");
        } else {
            engine::SceneObject& line = engine::Instantiate(*LineTemplate);
            _activeLine = engine::Ref<Line>(line.GetComponent<Line>());
            if (!_activeLine)
                engine::Log::Error("LineCreator: line template \"" + LineTemplate->name + "\" carries no Line");
        }
    }
    // Tested after the press, so a press and release within one frame leave a line that gets no
    // points from here.
    if (engine::Input::GetPointerButtonUp(0)) _activeLine.reset();
    if (!_activeLine) return;
    engine::Camera* camera = engine::Camera::main();
    if (!camera) {
        engine::Log::Error("LineCreator: \"" + name() + "\" finds no main camera to place the line");
        return;
    }
    const engine::Vector2 pointer = engine::Input::pointerPosition();
    const engine::Vector3 world = camera->ScreenToWorldPoint(engine::Vector3(pointer, 0.0f));
    // The z from the camera is dropped, which keeps all points in the plane z = 0.
    _activeLine->UpdateLine(engine::Vector3(world.x, world.y, 0.0f));
}

void LineCreator::Reflect(engine::FieldVisitor& v) {
    v("LineTemplate", LineTemplate);
    v("_activeLine", _activeLine);
}
