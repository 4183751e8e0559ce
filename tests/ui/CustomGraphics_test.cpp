/*
 * Checks a graphic that fills an outline with solid green triangles. It takes its points from a
 * polygon collider on its parent when added, or from calls that set them later, and rebuilds its
 * mesh when they change or when it is enabled. Rebuilds are counted through the console line each
 * one writes, so the tests can tell a cached mesh from a new one. The last test compares real
 * pixels with a stored image and is skipped where no graphics device opens.
 */
#include "ui/CustomGraphics.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/physics2d/physics2d.h"
#include "engine/render/renderer.h"
#include "tests/engine/render/render_fixture.h"
#include "tests/engine/ui/ui_fixture.h"

using namespace tavrin;

namespace {

class CustomGraphicsTest : public test::UiTest {
protected:
    // A graphic on a child of an object whose polygon collider has `outline`.
    CustomGraphics& underCollider(std::vector<Vector2> outline) {
        GameObject& holder = world().createUiObject("Holder");
        holder.transform().setParent(&canvas->transform(), false);
        // The collider needs its points before the graphic exists, because the graphic copies them
        // as it is added.
        holder.addComponent<physics2d::PolygonCollider2D>().points = std::move(outline);
        GameObject& object = world().createUiObject("Shape");
        object.transform().setParent(&holder.transform(), false);
        return object.addComponent<CustomGraphics>();
    }
    // Draws a frame through the renderer (the null device) and returns the graphic's mesh.
    Mesh drawn(const CustomGraphics& graphic) {
        // Rendering comes first so that a pending rebuild happens as in a real frame. Reading the
        // mesh afterwards does not add a rebuild of its own: three calls leave the count at 1.
        renderer_.render();
        Mesh mesh;
        graphic.populateMesh(mesh, {});
        return mesh;
    }
    // The console is not cleared between checks, so this count runs on through a test.
    long logged() const {
        const auto& lines = harness->consoleLines();
        return std::count(lines.begin(), lines.end(), "绘制");
    }
    Renderer renderer_{world()};
};

}  // namespace

TEST_F(CustomGraphicsTest, FillsTheColliderOutlineAsAGreenFanRebuiltOnlyWhenItChanges) {
    CustomGraphics& graphic = underCollider({{-50, -50}, {50, -50}, {50, 50}, {-50, 50}});
    graphic.color = {1, 0, 0, 0.5f};  // plays no part
    EXPECT_EQ(graphic.points,
              (std::vector<Vector3>{{-50, -50, 0}, {50, -50, 0}, {50, 50, 0}, {-50, 50, 0}}));

    const Mesh square = drawn(graphic);
    // Each triangle of the fan starts at point 0, so n points give n - 2 triangles: four points
    // give two.
    EXPECT_EQ(square.indices, (std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3}));
    ASSERT_EQ(square.vertices.size(), 4u);
    for (const Vertex& v : square.vertices) {
        EXPECT_EQ(v.color, (Color32{0, 255, 0, 255}));
        EXPECT_EQ(v.uv, (Vector2{0, 0}));
    }
    EXPECT_EQ(square.vertices[2].position, (Vector3{50, 50, 0}));
    drawn(graphic);
    step(3);
    drawn(graphic);
    EXPECT_EQ(logged(), 1) << "built once for three frames";

    graphic.addPoint({-80, 0, 0});
    // The fifth point makes three triangles, hence nine indices.
    EXPECT_EQ(drawn(graphic).indices.size(), 9u);
    graphic.setPoints({{0, 0, 0}, {10, 0, 0}});
    EXPECT_TRUE(drawn(graphic).indices.empty()) << "two points make no triangle";
    EXPECT_EQ(logged(), 3) << "but the rebuild is still logged";
    graphic.hide();
    EXPECT_FALSE(graphic.gameObject().activeSelf());
    graphic.show();
    drawn(graphic);
    EXPECT_EQ(logged(), 4) << "enabling rebuilds";
    // The points survive clear(); it is setPoints({}) below that empties the outline.
    graphic.clear();
    EXPECT_EQ(graphic.points.size(), 2u);

    graphic.setPoints({});
    EXPECT_TRUE(drawn(graphic).vertices.empty());
    EXPECT_EQ(logged(), 4) << "no points: nothing built, nothing logged";
}

TEST_F(CustomGraphicsTest, WithoutAColliderItFailsOnceAndThenTakesPointsFromScripts) {
    GameObject& object = world().createUiObject("Loose");
    object.transform().setParent(&canvas->transform(), false);
    CustomGraphics& graphic = object.addComponent<CustomGraphics>();
    // The failure is reported to the log, not thrown at the caller, so the component exists and
    // stays usable.
    const auto errors = harness->messagesOf(log::Kind::Exception);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].condition.find("no polygon collider"), std::string::npos);
    EXPECT_TRUE(graphic.points.empty());
    graphic.setPoints({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
    EXPECT_EQ(drawn(graphic).indices.size(), 3u);
    // Still one: setting points and drawing do not look for the collider again.
    EXPECT_EQ(harness->messagesOf(log::Kind::Exception).size(), 1u);
}

TEST_F(CustomGraphicsTest, ASquareDrawn) {
    // Matches the render target made below, so positions on screen and pixels in the image agree.
    Screen::setSize(96, 96);
    std::string why;
    auto device = test::openDevice(why);
    if (!device) GTEST_SKIP() << "no GL ES device: " << why;
    test::AppShaders shaders;
    // Without scaling one canvas unit is one pixel, so the square is 40 pixels wide.
    canvas->gameObject().getComponent<CanvasScaler>()->setEnabled(false);
    GameObject& cameraObject = world().createObject("Camera");
    cameraObject.addComponent<Camera>().backgroundColor = {0.1f, 0.1f, 0.1f, 1};
    CustomGraphics& graphic = underCollider({{-20, -20}, {20, -20}, {20, 20}, {-20, 20}});
    graphic.transform().parent()->setLocalPosition({0, 0, 0});  // the middle of the screen
    graphic.transform().setLocalRotation(Quaternion::euler({0, 0, 15}));
    step();
    auto screen = RenderTexture::create(96, 96);
    renderer_.render(screen.get());
    auto image = screen->readPixels();
    test::expectMatchesGolden(*image, "custom_graphics_square", "tests/ui/golden");
    EXPECT_EQ(test::describe(test::pixelAt(*image, 48, 48)), "(0, 255, 0, 255)");
    // The square's corners reach 20 times the root of 2, about 28.3 pixels from the centre, so 30
    // is outside at any rotation. The background of 0.1 becomes 25.5 of 255, rounded to 26.
    EXPECT_EQ(test::describe(test::pixelAt(*image, 48 + 30, 48)), "(26, 26, 26, 255)");
}
