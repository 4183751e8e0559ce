/*
 * Checks that an image with a polygon collider takes touches inside the collider's outline and
 * lets the others through to whatever lies beneath. The fixture builds a diamond inside a square
 * image, and the tests probe points around its centre, by hit test or by tap. The same points are
 * tried on an overlay canvas and on one drawn by a camera, since the two convert screen positions
 * differently. The last test follows the collider as it is disabled, destroyed and replaced.
 */
#include "ui/PolygonImage.h"

#include <gtest/gtest.h>

#include "tests/engine/render/render_fixture.h"
#include "tests/engine/ui/ui_fixture.h"

using namespace tavrin;
using Names = std::vector<std::string>;

namespace {

class PolygonImageTest : public test::UiTest {
protected:
    // A 200 x 200 image at (375, 667) on `parent`, touchable in a diamond reaching its edges'
    // midpoints (the rectangle's corners lie outside), over a fully transparent sprite.
    PolygonImage& diamond(Transform& parent) {
        GameObject& o = world().createUiObject("Diamond");
        RectTransform& r = *o.rectTransform();
        r.setParent(&parent, false);
        r.setAnchorMin({0, 0});
        r.setAnchorMax({0, 0});
        r.setSizeDelta({200, 200});
        r.setAnchoredPosition({375, 667});
        auto& image = o.addComponent<PolygonImage>();
        // With an alpha of 0 in every pixel, a hit at the centre proves that the shape decides and
        // not the sprite's transparency.
        image.sprite = test::spriteOf(test::solidTexture(4, 4, {0, 0, 0, 0}), 100);
        auto& collider = o.addComponent<physics2d::PolygonCollider2D>();
        collider.offset = {10, 0};
        // Adding the offset of 10 to each x gives (0, -100), (100, 0), (0, 100) and (-100, 0), a
        // diamond centred on the image. Were the offset ignored, the shape would sit 10 pixels too
        // far left.
        collider.points = {{-10, -100}, {90, 0}, {-10, 100}, {-110, 0}};  // with the offset
        return image;
    }
    Canvas& cameraCanvas() {
        GameObject& eye = world().createObject("Camera");
        eye.transform().setPosition({0, 0, -10});
        auto& camera = eye.addComponent<Camera>();
        camera.orthographic = true;
        GameObject& root = world().createUiObject("CameraCanvas");
        auto& c = root.addComponent<Canvas>();
        root.addComponent<CanvasScaler>();
        c.renderMode = Canvas::RenderMode::ScreenSpaceCamera;
        c.worldCamera = &camera;
        return c;
    }
};

}  // namespace

TEST_F(PolygonImageTest, OnlyTouchesInsideTheColliderShapeHitOnEitherKindOfCanvas) {
    // A point lies in the diamond when |x| + |y| is at most 100. So (45, 45) with 90 is inside,
    // while (60, -60) with 120 is outside although the rectangle contains it.
    const struct {
        const char* name;
        Vector2 offset;  // from the image's centre, in screen pixels (UI scale 1)
        bool hit;
    } cases[] = {
        {"centre, on a transparent pixel", {0, 0}, true},
        {"inside near an edge", {45, 45}, true},
        {"the rectangle's transparent corner", {90, 90}, false},
        {"inside the rectangle, past the slanted edge", {60, -60}, false},
        {"outside the rectangle", {0, 150}, false},
    };
    for (const bool overlay : {true, false}) {
        SCOPED_TRACE(overlay ? "overlay canvas" : "camera canvas");
        // The camera and its canvas are created only when the second run gets here, so the overlay
        // run has no other canvas in the way.
        Canvas& onto = overlay ? *canvas : cameraCanvas();
        PolygonImage& image = diamond(onto.transform());
        step();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const Names want = c.hit ? Names{"Diamond"} : Names{};
            EXPECT_EQ(hitNames(Vector2{375, 667} + c.offset), want);
        }
        // The first diamond has to be gone before the second run, or it would answer the same
        // touches from the overlay canvas.
        image.gameObject().destroy();
        step();
    }
    EXPECT_TRUE(harness->messagesOf(log::Kind::Exception).empty());
}

TEST_F(PolygonImageTest, ATapOnTheCornerReachesTheImageBeneath) {
    // This box spans 225 to 525 across and 517 to 817 up, so it also lies under the diamond's
    // corner point at (465, 757).
    RectTransform& beneath = box("Beneath", {375, 667}, {300, 300});
    auto& below = beneath.gameObject().addComponent<test::ClickRecorder>();
    below.log = &log;
    PolygonImage& image = diamond(canvas->transform());
    image.gameObject().addComponent<test::ClickRecorder>().log = &log;
    step();
    for (const Vector2 at : {Vector2{375 + 90, 667 + 90}, Vector2{375, 667}}) {
        press(at);
        release(at);
    }
    EXPECT_EQ(log, (test::EventLog{"Beneath:click", "Diamond:click"}));
}

TEST_F(PolygonImageTest, WithoutAColliderTheRectangleCountsAndADisabledOneCoversNothing) {
    PolygonImage& image = diamond(canvas->transform());
    auto* collider = image.gameObject().getComponent<physics2d::PolygonCollider2D>();
    step();
    const Vector2 corner{375 + 90, 667 + 90};
    EXPECT_EQ(image.Polygon(), collider);
    // A disabled collider is not the same as a missing one: the image then takes no touch, not
    // even at its centre.
    collider->setEnabled(false);
    EXPECT_EQ(hitNames({375, 667}), Names{});
    // No frame is stepped after this, so Polygon() has to notice the destroyed collider at once
    // and not hand out the old pointer.
    collider->destroy();
    EXPECT_EQ(image.Polygon(), nullptr);
    EXPECT_EQ(hitNames(corner), Names{"Diamond"}) << "the whole rectangle";
    auto& replacement = image.gameObject().addComponent<physics2d::PolygonCollider2D>();
    EXPECT_EQ(image.Polygon(), &replacement) << "found again once there is one";
    EXPECT_EQ(hitNames(corner), Names{}) << "the default outline is a unit square";
    EXPECT_TRUE(harness->messagesOf(log::Kind::Exception).empty());
}
