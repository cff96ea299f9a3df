/*
 * Checks that Camera's conversions between screen, world and clip space agree with each other in
 * both projections, and how a camera finds its pixel size and which one Camera::main returns. The
 * parameterised fixture places one camera per Pose on a 720 by 1280 screen, and its tests go there
 * and back, compare with the matrices, and follow the centre ray. Screen's size is static and
 * outlives a test, so the test that changes it sets 720 by 1280 again at its end.
 */
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Screen.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

using namespace engine;

namespace {

void ExpectNear(Vector3 a, Vector3 b, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

struct Pose {
    const char* label;
    bool orthographic;
    Vector3 position;
    Vector3 euler;
};

class CameraProjection : public ::testing::TestWithParam<Pose> {
protected:
    Scene scene;
    Camera* camera = nullptr;
    void SetUp() override {
        Screen::width = 720;
        Screen::height = 1280;
        SceneObject& o = scene.CreateObject("Camera");
        camera = &o.AddComponent<Camera>();
        camera->orthographic = GetParam().orthographic;
        camera->orthographicSize = 6.0f;
        camera->fieldOfView = 50.0f;
        o.transform().SetPosition(GetParam().position);
        o.transform().SetEulerAngles(GetParam().euler);
    }
};

TEST_P(CameraProjection, ScreenAndWorldPointsRoundTrip) {
    // The third number is the depth in front of the camera. Two opposite corners are included, and
    // a point 50 pixels off the left edge, which must convert just as well.
    const Vector3 screens[] = {{0, 0, 1}, {360, 640, 5}, {720, 1280, 12}, {100, 1000, 0.5f}, {-50, 300, 30}};
    for (Vector3 s : screens) {
        const Vector3 world = camera->ScreenToWorldPoint(s);
        // The allowed error grows with depth, as a small pixel error spreads with distance: 0.06
        // at depth 30, but not below 0.002 for near points.
        ExpectNear(camera->WorldToScreenPoint(world), s, 2e-3f * std::max(1.0f, s.z));
    }
    const Vector3 worlds[] = {{0, 0, 10}, {3, -2, 7}, {-4, 5, 20}};
    for (Vector3 w : worlds) {
        // Shifted by the camera's position but not turned with it, so the tilted poses see these
        // points away from the centre.
        const Vector3 p = w + GetParam().position;
        ExpectNear(camera->ScreenToWorldPoint(camera->WorldToScreenPoint(p)), p);
    }
}

TEST_P(CameraProjection, ScreenPointsAgreeWithTheProjectionMatrix) {
    // The matrices the backend draws with must put a world point where WorldToScreenPoint says.
    const Matrix4x4 vp = camera->projectionMatrix() * camera->worldToCameraMatrix();
    const Vector3 worlds[] = {{1, 2, 9}, {-3, 0.5f, 14}};
    for (Vector3 w : worlds) {
        // Here the offset is turned with the camera, so the point lies 9 or 14 units ahead in
        // whatever pose.
        const Vector3 p = GetParam().position + Math::Euler(GetParam().euler) * w;
        const Vector4 clip = vp * Vector4(p, 1.0f);
        // Dividing by w applies the perspective. The range -1 to 1 then maps to pixels: x = 0
        // becomes 0.5 × 720 = 360.
        const Vector3 ndc = Vector3(clip) / clip.w;
        const Vector3 screen = camera->WorldToScreenPoint(p);
        EXPECT_NEAR((ndc.x * 0.5f + 0.5f) * 720.0f, screen.x, 0.05f);
        EXPECT_NEAR((ndc.y * 0.5f + 0.5f) * 1280.0f, screen.y, 0.05f);
        EXPECT_GT(screen.z, 0.0f);
        EXPECT_GT(ndc.z, -1.0f);
        EXPECT_LT(ndc.z, 1.0f);
    }
}

TEST_P(CameraProjection, CentreRayRunsAlongForward) {
    const Ray ray = camera->ScreenPointToRay(Vector3(360, 640, 0));
    ExpectNear(ray.direction, camera->transform().forward());
    // The ray begins on the near plane, not at the camera's position, so nothing closer than that
    // plane can be hit.
    ExpectNear(ray.origin, GetParam().position + camera->transform().forward() * camera->nearClipPlane);
}

INSTANTIATE_TEST_SUITE_P(BothProjections, CameraProjection,
                         ::testing::Values(Pose{"PerspectiveIdentity", false, {0, 0, 0}, {0, 0, 0}},
                                           Pose{"PerspectiveTilted", false, {1, 8, -6}, {30, 20, 0}},
                                           Pose{"OrthographicIdentity", true, {0, 0, 0}, {0, 0, 0}},
                                           Pose{"OrthographicTurned", true, {-2, 3, 4}, {10, -45, 5}}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Camera, DepthZeroPointsUnderTheOrthographicPointer) {
    // Lines are drawn under the pointer at depth 0: with an orthographic camera at z = -10 the
    // point lies on the camera plane, offset by the pointer from the screen centre.
    Scene scene;
    SceneObject& o = scene.CreateObject("Camera");
    auto& cam = o.AddComponent<Camera>();
    cam.orthographic = true;
    cam.orthographicSize = 8.0f;
    o.transform().SetPosition(Vector3(1, 2, -10));
    // orthographicSize is half the view's height. The right edge is 8 × 720 / 1280 = 4.5 from the
    // centre, so x = 5.5; three quarters up is half of 8 above it, so y = 6.
    const Vector3 p = cam.ScreenToWorldPoint(Vector3(720, 1280 * 0.75f, 0));
    ExpectNear(p, Vector3(1 + 8.0f * 720.0f / 1280.0f, 2 + 4.0f, -10));
    // A perspective camera collapses depth 0 onto its own position.
    cam.orthographic = false;
    ExpectNear(cam.ScreenToWorldPoint(Vector3(10, 20, 0)), Vector3(1, 2, -10));
}

TEST(Camera, PixelSizeFollowsTargetTextureElseScreen) {
    Scene scene;
    auto& cam = scene.CreateObject("Camera").AddComponent<Camera>();
    Screen::width = 400;
    Screen::height = 800;
    EXPECT_EQ(cam.pixelWidth(), 400);
    EXPECT_FLOAT_EQ(cam.aspect(), 0.5f);
    // From here the texture's size counts and the screen's is ignored.
    cam.targetTexture = std::make_shared<RenderTexture>(256, 128);
    EXPECT_EQ(cam.pixelWidth(), 256);
    EXPECT_EQ(cam.pixelHeight(), 128);
    Screen::width = 720;
    Screen::height = 1280;
}

TEST(Camera, MainPrefersTheEnabledMainCameraTag) {
    Scene scene;
    EXPECT_EQ(Camera::main(), nullptr);
    auto& first = scene.CreateObject("First").AddComponent<Camera>();
    SceneObject& mainObject = scene.CreateObject("Main");
    mainObject.tag = "MainCamera";
    auto& tagged = mainObject.AddComponent<Camera>();
    // "First" was created earlier, so the tag outweighs the order of creation.
    EXPECT_EQ(Camera::main(), &tagged);
    tagged.SetEnabled(false);
    EXPECT_EQ(Camera::main(), &first);
    // The tagged camera is enabled again but its object is inactive, which must rule it out just
    // as well.
    mainObject.SetActive(false);
    tagged.SetEnabled(true);
    EXPECT_EQ(Camera::main(), &first);
    mainObject.SetActive(true);
    EXPECT_EQ(Camera::main(), &tagged);
}

}  // namespace
