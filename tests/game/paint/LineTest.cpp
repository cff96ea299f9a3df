/*
 * Drives line drawing from pointer input to stored points and checks what the line renderer
 * receives. A press makes the creator clone its template and hold the clone as the active line,
 * frames with the pointer down feed it positions, and a release lets go of it while the line stays
 * in the scene. A line drops samples that lie too close to its last stored point. One test feeds a
 * line directly, so that spacing can be checked without the camera.
 */
#include "game/game/GameWorld.h"

#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "paint/Line.h"
#include "paint/LineCreator.h"

#include <vector>

using engine::Vector2;
using engine::Vector3;

namespace {

constexpr const char* kLineTemplate = R"({"name": "Line", "components": [
    {"type": "LineRenderer"}, {"type": "Line", "LineRend": {"ref": ""}}]})";

class LineTest : public GameWorld {
protected:
    void SetUp() override {
        GameWorld::SetUp();
        // The file has to exist before LoadTemplate reads it further down.
        Write("Templates/Line.json", kLineTemplate);
        // 100 px per unit: an orthographic camera 10 units high on a 1000 px screen.
        engine::SceneObject& cam = scene->CreateObject("Main Camera");
        cam.tag = "MainCamera";
        cam.transform().SetPosition(Vector3(0, 0, -10));
        camera = &cam.AddComponent<engine::Camera>();
        camera->orthographic = true;
        creator = &scene->CreateObject("Creator").AddComponent<LineCreator>();
        creator->LineTemplate = engine::Ref<engine::SceneObject>(engine::Resources::LoadTemplate("Templates/Line"));
        ASSERT_TRUE(creator->LineTemplate);
    }
    // One frame with the pointer fed as the platform would.
    void PointerFrame(void (*feed)(Vector2), Vector2 at) {
        // Input must be fed between BeginFrame and EndFeed, and before the tick, for that tick to
        // see it.
        engine::Input::BeginFrame();
        feed(at);
        engine::Input::EndFeed();
        loop->Tick(1.0f / 30.0f);
    }
    std::vector<Line*> Lines() const {
        std::vector<Line*> out;
        // Clones are expected at the top level of the scene, so children are not searched.
        for (const auto& o : scene->roots())
            if (auto* l = o->GetComponent<Line>()) out.push_back(l);
        return out;
    }
    engine::Camera* camera = nullptr;
    LineCreator* creator = nullptr;
};

TEST_F(LineTest, StillPointerKeepsOnePoint) {
    PointerFrame(engine::Input::PointerDown, Vector2(200, 300));
    for (int i = 0; i < 5; ++i) PointerFrame(engine::Input::PointerMove, Vector2(200, 300));
    ASSERT_NE(creator->activeLine(), nullptr);
    ASSERT_TRUE(creator->activeLine()->points());
    EXPECT_EQ(creator->activeLine()->points()->size(), 1u);
    EXPECT_EQ(creator->activeLine()->LineRend->positionCount(), 1);
    const Vector3 p = creator->activeLine()->points()->front();
    // With an orthographic camera x and y do not depend on depth, so any depth will do here. The
    // stored z is checked separately: it is 0 although the camera sits at -10.
    const Vector3 expected = camera->ScreenToWorldPoint(Vector3(200, 300, 0));
    EXPECT_NEAR(p.x, expected.x, 1e-4f);
    EXPECT_NEAR(p.y, expected.y, 1e-4f);
    EXPECT_EQ(p.z, 0.0f);
}

TEST_F(LineTest, SlowDragStoresEveryThirdSample) {
    engine::SceneObject& o = scene->CreateObject("Direct");
    auto& rend = o.AddComponent<engine::LineRenderer>();
    Line& line = o.AddComponent<Line>();
    line.LineRend = engine::Ref<engine::LineRenderer>(&rend);
    // Samples are 0.004 apart and a point must be more than 0.01 from the last stored one. Samples
    // 1 and 2 are 0.004 and 0.008 away and are dropped; sample 3 at 0.012 is kept and becomes the
    // new reference. Comparing with the previous sample instead would drop everything after the
    // first.
    for (int i = 0; i <= 9; ++i) line.UpdateLine(Vector3(0.004f * static_cast<float>(i), 0, 0));
    ASSERT_TRUE(line.points());
    ASSERT_EQ(line.points()->size(), 4u);  // samples 0, 3, 6 and 9
    for (int k = 0; k < 4; ++k) EXPECT_NEAR((*line.points())[k].x, 0.012f * static_cast<float>(k), 1e-6f);
    EXPECT_EQ(line.LineRend->positionCount(), 4);
    EXPECT_EQ(line.LineRend->GetPosition(3), line.points()->back());

    // Exactly 0.01 away is not far enough.
    line.UpdateLine(line.points()->back() + Vector3(0, 0.01f, 0));
    EXPECT_EQ(line.points()->size(), 4u);

    // Reset discards the list itself, not just its contents, so there is no last point to measure
    // from and the next sample is stored whatever its position.
    line.Reset();
    EXPECT_FALSE(line.points());
    EXPECT_EQ(line.LineRend->positionCount(), 0);
    line.UpdateLine(Vector3(0.036f, 0, 0));  // close to the old last point, yet a new list keeps it
    ASSERT_TRUE(line.points());
    EXPECT_EQ(line.points()->size(), 1u);
    EXPECT_EQ(line.LineRend->positionCount(), 1);
}

TEST_F(LineTest, DragThroughTheCreatorThinsBySamples) {
    // 0.004 units per frame is 0.4 px per frame under this camera.
    const float pxPerUnit = static_cast<float>(camera->pixelHeight()) / (2.0f * camera->orthographicSize);
    PointerFrame(engine::Input::PointerDown, Vector2(100, 100));
    for (int i = 1; i <= 9; ++i)
        PointerFrame(engine::Input::PointerMove, Vector2(100.0f + 0.004f * pxPerUnit * static_cast<float>(i), 100));
    ASSERT_NE(creator->activeLine(), nullptr);
    // The press frame supplies sample 0 and the nine moves samples 1 to 9. If the press were not
    // sampled, just 3 points would be stored.
    EXPECT_EQ(creator->activeLine()->points()->size(), 4u);
}

TEST_F(LineTest, TwoPressesGiveTwoLinesBothKept) {
    PointerFrame(engine::Input::PointerDown, Vector2(100, 100));
    PointerFrame(engine::Input::PointerMove, Vector2(200, 100));
    PointerFrame(engine::Input::PointerUp, Vector2(200, 100));
    EXPECT_EQ(creator->activeLine(), nullptr);
    PointerFrame(engine::Input::PointerDown, Vector2(100, 400));
    PointerFrame(engine::Input::PointerMove, Vector2(100, 500));
    PointerFrame(engine::Input::PointerUp, Vector2(100, 500));
    Frames(2);
    const std::vector<Line*> lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0], lines[1]);
    for (Line* l : lines) {
        ASSERT_TRUE(l->points());
        // Each drag covers 100 px, which is 1 unit and far over the spacing limit, so the start
        // and the end are both stored.
        EXPECT_GE(l->points()->size(), 2u);
        EXPECT_EQ(l->LineRend->sceneObject().GetComponent<Line>(), l);  // the reference was remapped to the clone
    }
}

// The press creates the line and the release drops it within the same tick, before a position is
// added. The empty clone stays in the scene with no point list, so code walking the lines must
// allow for that.
TEST_F(LineTest, PressAndReleaseInOneFrameLeaveAnEmptyLine) {
    engine::Input::BeginFrame();
    engine::Input::PointerDown(Vector2(100, 100));
    engine::Input::PointerUp(Vector2(100, 100));
    engine::Input::EndFeed();
    loop->Tick(1.0f / 30.0f);
    EXPECT_EQ(creator->activeLine(), nullptr);
    const std::vector<Line*> lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_FALSE(lines[0]->points());
    EXPECT_EQ(lines[0]->LineRend->positionCount(), 0);
}

TEST_F(LineTest, TemplateWithoutALineIsReportedAndDrawsNothing) {
    Write("Templates/NoLine.json", R"({"name": "NoLine", "components": [{"type": "LineRenderer"}]})");
    creator->LineTemplate = engine::Ref<engine::SceneObject>(engine::Resources::LoadTemplate("Templates/NoLine"));
    // Capture starts before the press, which is when the template is cloned and found to lack the
    // component. The move that follows checks that drawing on without an active line is harmless.
    engine::LogCapture log;
    PointerFrame(engine::Input::PointerDown, Vector2(100, 100));
    PointerFrame(engine::Input::PointerMove, Vector2(150, 100));
    EXPECT_EQ(creator->activeLine(), nullptr);
    EXPECT_TRUE(log.Contains("LineCreator: line template \"NoLine\" carries no Line"));
}

}  // namespace
