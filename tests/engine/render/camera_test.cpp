/*
 * Checks how a camera maps between world, viewport and screen, which layers it draws, and how a
 * world's cameras are listed and the main one is chosen. Screen coordinates are pixels from the
 * bottom left and viewport coordinates run from 0 to 1 across the camera's rect; in both, z is the
 * distance in front of the camera. The projection matrices are held against the same conversions,
 * so that drawing and picking agree. Screen size is shared static state, which the fixture sets
 * before and restores after a test.
 */
#include "engine/render/camera.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/render/render.h"
#include "engine/scene/scene.h"
#include "engine/testing/harness.h"

namespace tavrin {
namespace {

// Neighbouring floats near 2340 are about 0.00024 apart, so the default tolerance allows just a
// few rounding steps on screen coordinates.
void expectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class CameraTest : public ::testing::Test {
protected:
    CameraTest() { Screen::setSize(1080, 2340); }
    // Undoes the 750 x 1334 set by the first test, which would otherwise carry over into later
    // ones.
    ~CameraTest() override { Screen::setSize(1080, 2340); }

    Camera& makeCamera(Vector3 position, const char* name = "Camera") {
        GameObject& object = harness_.world().createObject(name);
        object.transform().setPosition(position);
        return object.addComponent<Camera>();
    }

    test::Harness harness_;
};

TEST_F(CameraTest, ScreenDefaultsToAPhoneAndRejectsEmptySizes) {
    EXPECT_EQ(Screen::width(), 1080);
    EXPECT_EQ(Screen::height(), 2340);
    EXPECT_THROW(Screen::setSize(0, 100), RenderError);
    EXPECT_THROW(Screen::setSize(100, -1), RenderError);
    // A refused size leaves the previous one in place.
    EXPECT_EQ(Screen::width(), 1080);
    Screen::setSize(750, 1334);
    EXPECT_EQ(Screen::height(), 1334);
}

TEST_F(CameraTest, WorldPointsMapToScreenAndViewportAndBack) {
    struct Case {
        const char* name;
        bool orthographic;
        Rect rect;
        Vector3 world;
        Vector3 screen;
    };
    // Camera at (0, 0, -10) looking along +z; the screen is 1080 x 2340.
    const float halfWidth = 5.0f * 1080 / 2340;  // orthographic size 5
    const float aspect = 1080.0f / 2340;
    // The third value on screen is depth from the camera at z -10, so world z 3 gives 13. In the
    // right half viewport the centre is at 0.75 of 1080, or 810. In perspective, y -10 is half way
    // down from the centre at distance 20, which is a quarter of the height: 585.
    const Case cases[] = {
        {"ortho centre", true, {0, 0, 1, 1}, {0, 0, 0}, {540, 1170, 10}},
        {"ortho top-right", true, {0, 0, 1, 1}, {halfWidth, 5, 3}, {1080, 2340, 13}},
        {"ortho bottom-left", true, {0, 0, 1, 1}, {-halfWidth, -5, -5}, {0, 0, 5}},
        {"ortho right half viewport", true, {0.5f, 0, 0.5f, 1}, {0, 0, 0}, {810, 1170, 10}},
        // 90 degrees: at distance 20 the view is 40 units high.
        {"persp centre", false, {0, 0, 1, 1}, {0, 0, 10}, {540, 1170, 20}},
        {"persp top edge", false, {0, 0, 1, 1}, {0, 20, 10}, {540, 2340, 20}},
        {"persp right edge", false, {0, 0, 1, 1}, {20 * aspect, 0, 10}, {1080, 1170, 20}},
        {"persp lower quarter", false, {0, 0, 1, 1}, {0, -10, 10}, {540, 585, 20}},
    };
    Camera& camera = makeCamera({0, 0, -10});
    camera.fieldOfView = 90;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        camera.orthographic = c.orthographic;
        camera.rect = c.rect;
        expectNear(camera.worldToScreenPoint(c.world), c.screen);
        expectNear(camera.screenToWorldPoint(c.screen), c.world);
        // The viewport point is the middle stage between world and screen, and both of its
        // conversions must agree with the direct ones above.
        const Vector3 viewport = camera.worldToViewportPoint(c.world);
        expectNear(camera.viewportToScreenPoint(viewport), c.screen);
        expectNear(camera.screenToViewportPoint(c.screen), viewport);
        expectNear(camera.viewportToWorldPoint(viewport), c.world);
    }
}

TEST_F(CameraTest, ConversionsFollowTheCameraRotation) {
    Camera& camera = makeCamera({0, 0, 0});
    camera.orthographic = true;
    camera.transform().setEulerAngles({0, 90, 0});  // now looking along +x, right is -z
    expectNear(camera.worldToViewportPoint({7, 0, 0}), {0.5f, 0.5f, 7});
    // A point 5 up lands on the top edge, so the default orthographic size, half the view's
    // height, is 5.
    expectNear(camera.worldToViewportPoint({7, 5, 0}), {0.5f, 1, 7});
    // World +z now lies to the left of the view.
    EXPECT_LT(camera.worldToViewportPoint({7, 0, 1}).x, 0.5f);
    const Ray ray = camera.screenPointToRay({540, 1170});
    expectNear(ray.direction, {1, 0, 0});
    // The ray starts on the near plane, not at the camera's position.
    expectNear(ray.origin, {camera.nearClipPlane, 0, 0});
}

// What the drawing code uses must agree with the conversions the UI and the game use.
TEST_F(CameraTest, ProjectionMatricesAgreeWithTheConversions) {
    Camera& camera = makeCamera({1, 2, -10});
    camera.transform().setEulerAngles({10, 20, 30});
    // An off-centre rect shows that the matrices work within the camera's own viewport, not the
    // whole screen.
    camera.rect = {0.1f, 0.2f, 0.5f, 0.6f};
    const Vector3 points[] = {{0, 0, 0}, {1.5f, -2, 4}, {-3, 1, 2.5f}};
    for (bool orthographic : {true, false}) {
        camera.orthographic = orthographic;
        const Matrix4x4 viewProjection = camera.projectionMatrix() * camera.worldToCameraMatrix();
        for (const Vector3& p : points) {
            SCOPED_TRACE(testing::Message() << (orthographic ? "ortho " : "persp ") << p.x << ","
                                            << p.y << "," << p.z);
            // Indexed column first, so x gathers m[0][0], m[1][0] and m[2][0], with the
            // translation in m[3][0].
            const auto& m = viewProjection.m;
            const float x = m[0][0] * p.x + m[1][0] * p.y + m[2][0] * p.z + m[3][0];
            const float y = m[0][1] * p.x + m[1][1] * p.y + m[2][1] * p.z + m[3][1];
            const float w = m[0][3] * p.x + m[1][3] * p.y + m[2][3] * p.z + m[3][3];
            const Vector3 viewport = camera.worldToViewportPoint(p);
            // Dividing by w gives -1 to 1 across the view; halving and adding 0.5 turns that into
            // the viewport's 0 to 1.
            EXPECT_NEAR(x / w * 0.5f + 0.5f, viewport.x, 1e-4f);
            EXPECT_NEAR(y / w * 0.5f + 0.5f, viewport.y, 1e-4f);
        }
    }
}

TEST_F(CameraTest, PixelRectFollowsTheTargetTextureAndStaysInsideIt) {
    Camera& camera = makeCamera({0, 0, -10});
    camera.targetTexture = RenderTexture::create(200, 100);
    // Reaches past the target on the right and at the bottom. On 200 x 100 pixels, x 0.5 to 1.5 is
    // cut to 100 to 200 and y -0.5 to 0.5 to 0 to 50, so the aspect below is 100 / 50.
    camera.rect = {0.5f, -0.5f, 1, 1};
    const Rect r = camera.pixelRect();
    EXPECT_EQ(r, (Rect{100, 0, 100, 50}));
    EXPECT_FLOAT_EQ(camera.aspect(), 2);
    // Without a target texture the camera falls back to the size of the screen.
    camera.targetTexture.reset();
    EXPECT_EQ(camera.pixelRect(), (Rect{540, 0, 540, 1170}));
}

TEST_F(CameraTest, CullingMaskSelectsLayers) {
    Camera& camera = makeCamera({0, 0, 0});
    camera.cullingMask = (1u << 5) | 1u;
    const struct {
        int layer;
        // 32 and -1 have no bit in the mask. They must be refused before any shift, since shifting
        // a 32-bit value by such an amount is undefined.
        bool drawn;
    } cases[] = {{0, true}, {1, false}, {5, true}, {31, false}, {32, false}, {-1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layer);
        EXPECT_EQ(camera.drawsLayer(c.layer), c.drawn);
    }
    camera.cullingMask = 0xFFFFFFFFu;
    EXPECT_TRUE(camera.drawsLayer(31));
}

TEST_F(CameraTest, CamerasListInDepthOrderAndMainIsTheTaggedOne) {
    Camera& ui = makeCamera({0, 0, 0}, "UI");
    ui.depth = 5;
    Camera& world = makeCamera({0, 0, 0}, "World");
    world.depth = -1;
    world.gameObject().setTag("MainCamera");
    Camera& overlay = makeCamera({0, 0, 0}, "Overlay");
    // The same depth as the UI camera: equal depths keep the order of creation, while World,
    // created second, moves to the front with -1.
    overlay.depth = 5;

    EXPECT_EQ(Camera::allCameras(harness_.world()), (std::vector<Camera*>{&world, &ui, &overlay}));
    EXPECT_EQ(Camera::main(), &world);

    world.setEnabled(false);
    // The tag alone is not enough; a disabled camera is not the main one, and then there is none.
    EXPECT_EQ(Camera::main(), nullptr);
    EXPECT_EQ(Camera::allCameras(harness_.world()), (std::vector<Camera*>{&ui, &overlay}));
    world.setEnabled(true);  // enabled again: back in depth order
    EXPECT_EQ(Camera::allCameras(harness_.world()).front(), &world);

    // Deactivating the object and destroying it take a camera off the list just as disabling the
    // component does.
    ui.gameObject().setActive(false);
    overlay.gameObject().destroy();
    harness_.step();
    EXPECT_EQ(Camera::allCameras(harness_.world()), (std::vector<Camera*>{&world}));

    test::Harness other;  // another world's cameras stay apart
    other.world().createObject().addComponent<Camera>();
    EXPECT_EQ(Camera::allCameras(harness_.world()).size(), 1u);
    EXPECT_EQ(Camera::allCameras(other.world()).size(), 1u);
}

TEST(CameraFields, ReadFromSceneFiles) {
    // Declared before the harness that keeps a pointer to it.
    ComponentRegistry registry;
    registerRenderTypes(registry);
    test::Harness harness(&registry);
    const nlohmann::json data = {{"components",
                                  {{{"type", "Camera"},
                                    {"fields",
                                     {{"orthographic", true},
                                      {"orthographicSize", 8.5},
                                      {"cullingMask", 32},
                                      {"depth", 2},
                                      {"rect", {0, 0.5, 1, 0.5}},
                                      {"clearFlags", 3},
                                      {"backgroundColor", {0, 0, 0, 0}}}}}}}};
    auto* camera = harness.world().instantiate(data).getComponent<Camera>();
    ASSERT_TRUE(camera);
    EXPECT_TRUE(camera->orthographic);
    EXPECT_FLOAT_EQ(camera->orthographicSize, 8.5f);
    // The mask is stored as a plain number; 32 selects layer 5 alone.
    EXPECT_EQ(camera->cullingMask, 32u);
    EXPECT_EQ(camera->rect, (Rect{0, 0.5f, 1, 0.5f}));
    // The enum is read from its number, here 3.
    EXPECT_EQ(camera->clearFlags, CameraClearFlags::Depth);
    EXPECT_EQ(camera->backgroundColor, (Color{0, 0, 0, 0}));
}

}  // namespace
}  // namespace tavrin
