/*
 * Builds small canvas trees and asks two things of them: which graphics a screen point hits, front
 * to back, and what the canvases draw. The tests place boxes, run a step so that layout is
 * computed, then compare the names from hitNames() with the expected list. The step matters,
 * because hits are read from the last computed layout and not from positions set since. Between
 * them the cases cover scaling, sorting across canvases and cameras, groups, masks and filters;
 * the drawing tests read a draw list or real pixels.
 */
#include "engine/ui/canvas.h"

#include <gtest/gtest.h>

#include "engine/render/renderer.h"
#include "tests/engine/render/render_fixture.h"
#include "tests/engine/ui/ui_fixture.h"

using namespace tavrin;
using Names = std::vector<std::string>;

namespace {

class CanvasTest : public test::UiTest {};

// Accepts hits on the left half of its object's rectangle only.
class LeftHalfOnly : public Component, public RaycastFilter {
public:
    bool raycastLocationValid(Vector2 p, const Camera* camera) override {
        Vector2 local;
        // The conversion must come first, as it fills local; a point it cannot map is refused.
        // Local x counts from the pivot, which lies in the middle of the test boxes, so negative
        // means the left half.
        return screenPointToLocal(*gameObject().rectTransform(), p, camera, local) && local.x < 0;
    }
};

}  // namespace

TEST_F(CanvasTest, TheScalerFitsTheReferenceWidthAndUiUnitsLandOnScreenPixels) {
    struct Case {
        int width, height;
        float match;
        float scale;
    };
    // The scales fit a 750 x 1334 reference: 1500 / 750 = 2 by width and 2668 / 1334 = 2 by
    // height. In the last case the ratios are 2 and 0.5; averaging their logarithms, 1 and -1 in
    // base 2, gives 0 and so a scale of 1, where a plain average would give 1.25.
    const Case cases[] = {
        {750, 1334, 0, 1},
        {1500, 2000, 0, 2},    // width decides
        {1500, 2668, 1, 2},    // height decides
        {1500, 667, 0.5f, 1},  // log-blend of 2 and 0.5
    };
    RectTransform& b = box("B", {100, 200}, {40, 20});  // design pixels from the bottom-left
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        Screen::setSize(c.width, c.height);
        canvas->gameObject().getComponent<CanvasScaler>()->matchWidthOrHeight = c.match;
        step();
        EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-5);
        const Rect root = canvas->gameObject().rectTransform()->rect();
        EXPECT_NEAR(root.width * c.scale, c.width, 1e-3) << "the canvas covers the screen";
        const float s = c.scale;
        // The box's screen rectangle is its design rectangle times the scale.
        EXPECT_EQ(hitNames({(100 - 20) * s, (200 - 10) * s}), Names{"B"}) << "lower-left inside";
        // Rectangles are half open. At scale 1 the corner (80, 190) counts as inside, while x =
        // 120 and y = 210 do not, so two boxes that share an edge are never both hit on it.
        EXPECT_EQ(hitNames({(100 + 20) * s, 200 * s}), Names{}) << "right edge outside";
        EXPECT_EQ(hitNames({100 * s, (200 + 10) * s}), Names{}) << "top edge outside";
        EXPECT_EQ(b.position(), (Vector3{100 * s, 200 * s, 0}));
    }
}

TEST_F(CanvasTest, RaycastListsEveryGraphicFrontToBack) {
    // Overlapping at (100, 100): A and its child A1, then B drawn after A, a nested canvas N
    // that sorts above everything, a second overlay canvas at order -1, and a camera canvas.
    RectTransform& a = box("A", {100, 100}, {200, 200});
    box("A1", {100, 100}, {50, 50}, &a);
    box("B", {100, 100}, {100, 100});
    RectTransform& n = box("N", {100, 100}, {30, 30});
    auto& nested = n.gameObject().addComponent<Canvas>();
    // Without the override N would take its place in the hierarchy, between B and Under; with it,
    // order 5 lifts N above the whole main canvas.
    nested.overrideSorting = true;
    nested.sortingOrder = 5;
    box("B1", {0, 0}, {300, 300}, &box("Under", {100, 100}, {10, 10}));  // child of a tiny box

    GameObject& low = world().createUiObject("Low");
    low.addComponent<Canvas>().sortingOrder = -1;
    box("L", {100, 100}, {20, 20}, &low.transform());

    GameObject& eye = world().createObject("Camera");
    auto& camera = eye.addComponent<Camera>();
    camera.orthographic = true;
    camera.orthographicSize = 667;
    GameObject& seen = world().createUiObject("Seen");
    auto& cameraCanvas = seen.addComponent<Canvas>();
    cameraCanvas.renderMode = Canvas::RenderMode::ScreenSpaceCamera;
    cameraCanvas.worldCamera = &camera;
    // C is created last and still comes last in the hits: overlay canvases lie in front of camera
    // canvases, even the one at order -1.
    box("C", {100, 100}, {50, 50}, &seen.transform());

    step();
    // B1 lies at (0, 0) of "Under", i.e. at (95, 95) on screen: 300 x 300 around it.
    EXPECT_EQ(hitNames({100, 100}), (Names{"N", "B1", "Under", "B", "A1", "A", "L", "C"}));
    // A spans 0 to 200 and B1 about -55 to 245, so both hold this point. B1 is hit far outside its
    // tiny parent because a parent without a mask does not clip.
    EXPECT_EQ(hitNames({10, 10}), (Names{"B1", "A"}));
}

TEST_F(CanvasTest, ATallStackOfGraphicsComesBackLastDrawnFirst) {
    // More hits than a raycast orders without allocating: the order holds past that.
    Names drawn;
    // All boxes share one place and size, so draw order alone can decide the result.
    for (int i = 0; i < 70; ++i) {
        drawn.push_back("S" + std::to_string(i));
        box(drawn.back(), {100, 100}, {40, 40});
    }
    step();
    EXPECT_EQ(hitNames({100, 100}), Names(drawn.rbegin(), drawn.rend()));
}

TEST_F(CanvasTest, FlagsGroupsMasksAndFiltersDecideWhatIsHit) {
    RectTransform& plain = box("Plain", {100, 100}, {100, 100});
    RectTransform& off = box("Off", {100, 100}, {100, 100});
    off.gameObject().getComponent<Image>()->raycastTarget = false;

    RectTransform& group = box("Group", {300, 100}, {100, 100});
    box("InGroup", {50, 50}, {20, 20}, &group);
    RectTransform& inner = box("Inner", {50, 50}, {60, 60}, &group);
    box("InInner", {30, 30}, {20, 20}, &inner);
    // Both groups keep their defaults for the first round of checks; the later rounds change one
    // of them at a time.
    auto& outerGroup = group.gameObject().addComponent<CanvasGroup>();
    auto& innerGroup = inner.gameObject().addComponent<CanvasGroup>();

    RectTransform& mask = box("Mask", {500, 100}, {100, 100});
    mask.gameObject().addComponent<RectMask>();
    // Big spans x from 350 to 650 but the mask only 450 to 550. The point (620, 100) used below
    // lies in Big and outside the mask, so only the clip can reject it.
    box("Big", {50, 50}, {300, 300}, &mask);  // sticks out of the mask on every side

    RectTransform& shaped = box("Shaped", {650, 300}, {100, 100});
    shaped.gameObject().addComponent<LeftHalfOnly>();
    // The child covers exactly the same rectangle as its parent, so the refusal at x = 670 must
    // come from the parent's filter.
    box("OnShaped", {50, 50}, {100, 100}, &shaped);

    struct Case {
        const char* name;
        Vector2 point;
        Names expected;
    };
    // Each round runs a frame first, so flags changed since the last round are in effect before
    // points are tested.
    const auto check = [&](const std::vector<Case>& cases) {
        step();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(hitNames(c.point), c.expected);
        }
    };
    check({
        {"a graphic that takes no raycasts is passed over", {100, 100}, {"Plain"}},
        {"groups block by default", {300, 100}, {"InInner", "Inner", "InGroup", "Group"}},
        {"inside the mask", {500, 100}, {"Big", "Mask"}},
        {"clipped outside the mask", {620, 100}, {}},
        {"a filter shapes its object and its children", {630, 300}, {"OnShaped", "Shaped"}},
        {"right half refused", {670, 300}, {}},
    });
    // The inner group still blocks by its own flag, yet its graphics vanish too: the parent's
    // setting reaches through it until it ignores parents.
    outerGroup.blocksRaycasts = false;
    check({{"a group that lets raycasts through hides its subtree", {300, 100}, {}}});
    innerGroup.ignoreParentGroups = true;
    check({{"unless a group below ignores its parents", {300, 100}, {"InInner", "Inner"}}});
    outerGroup.setEnabled(false);
    // Off shares this rectangle but takes no raycasts, so with Plain inactive nothing is left to
    // hit at (100, 100).
    plain.gameObject().setActive(false);
    check({
        {"a disabled group counts no more", {300, 100}, {"InInner", "Inner", "InGroup", "Group"}},
        {"an inactive object is not hit", {100, 100}, {}},
    });
}

TEST_F(CanvasTest, CameraAndWorldCanvasesAreHitThroughTheirCamera) {
    GameObject& eye = world().createObject("Camera");
    eye.transform().setPosition({0, 0, -10});
    auto& camera = eye.addComponent<Camera>();
    camera.fieldOfView = 60;

    GameObject& seen = world().createUiObject("Seen");
    auto& cameraCanvas = seen.addComponent<Canvas>();
    seen.addComponent<CanvasScaler>();
    cameraCanvas.renderMode = Canvas::RenderMode::ScreenSpaceCamera;
    cameraCanvas.worldCamera = &camera;
    cameraCanvas.planeDistance = 50;
    box("C", {100, 100}, {40, 40}, &seen.transform());

    // A world canvas turned 60 degrees about y, 100 units wide, 20 in front of the camera.
    GameObject& board = world().createUiObject("Board");
    auto& worldCanvas = board.addComponent<Canvas>();
    worldCanvas.renderMode = Canvas::RenderMode::WorldSpace;
    worldCanvas.worldCamera = &camera;
    RectTransform& br = *board.rectTransform();
    br.setSizeDelta({10, 10});
    br.setPosition({0, 0, 10});
    br.setLocalEulerAngles({0, 60, 0});
    box("Tilted", {5, 5}, {10, 10}, &br);

    step();
    // The camera canvas fills the view: its design pixels are screen pixels (scale 1).
    EXPECT_EQ(hitNames({100, 100}), Names{"C"});
    EXPECT_EQ(hitNames({100, 125}), Names{});
    // The point is the centre of the view, so the ray runs along the camera's axis and meets the
    // board at its own centre: from z = -10 to z = 10 is a distance of 20. The full results are
    // fetched here because names alone carry neither distance nor camera.
    const std::vector<RaycastResult> hits = [&] {
        std::vector<RaycastResult> out;
        events->raycastAll({375, 667}, out);
        return out;
    }();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].gameObject->name(), "Tilted");
    EXPECT_NEAR(hits[0].distance, 20, 1e-3);
    EXPECT_NEAR(hits[0].worldPosition.z, 10, 1e-3);
    EXPECT_EQ(hits[0].camera.get(), &camera);
    // Past the turned board's edge: 5 units along its face is 2.5 units across the view.
    const Vector3 edge = camera.worldToScreenPoint({2.6f, 0, 10 - 2.6f * std::sqrt(3.0f)});
    // The point lies in the board's plane but 2.6 / cos 60 = 5.2 units along its face, just beyond
    // the half width of 5. An unturned board would reach 5 units across and be hit here.
    EXPECT_EQ(hitNames({edge.x, edge.y}), Names{});
}

TEST_F(CanvasTest, LayoutChangesShowFromTheNextFrameAndDestroyedGraphicsAtOnce) {
    RectTransform& a = box("A", {100, 100}, {50, 50});
    RectTransform& b = box("B", {300, 100}, {50, 50});
    step();
    ASSERT_EQ(hitNames({100, 100}), Names{"A"});
    a.setAnchoredPosition({200, 100});
    EXPECT_EQ(hitNames({100, 100}), Names{"A"}) << "the frame's layout";
    // Recomputes the layout at once, so the moved box is found without waiting for a frame.
    Canvas::forceUpdateCanvases();
    EXPECT_EQ(hitNames({200, 100}), Names{"A"});
    b.gameObject().destroy();
    EXPECT_EQ(hitNames({300, 100}), Names{}) << "a destroyed graphic is gone at once";
    step();  // its memory is released at the end of this frame
    EXPECT_EQ(hitNames({300, 100}), Names{});
}

TEST_F(CanvasTest, OverlayDrawingFollowsTheHierarchyWithGroupAlphaAndMaskClips) {
    RectTransform& back = box("Back", {100, 100}, {100, 100});
    RectTransform& mask = box("Mask", {300, 300}, {100, 60});
    mask.gameObject().addComponent<RectMask>();
    mask.gameObject().addComponent<CanvasGroup>().alpha = 0.5f;
    RectTransform& clipped = box("Clipped", {50, 30}, {200, 200}, &mask);
    clipped.gameObject().getComponent<Image>()->color = {1, 0, 0, 1};
    RectTransform& hidden = box("Hidden", {0, 0}, {10, 10}, &box("Away", {700, 1300}, {10, 10}));
    hidden.gameObject().setActive(false);
    (void)back;
    step();

    DrawList list;
    list.reset(nullptr);
    canvas->collectOverlay(list);
    ASSERT_EQ(list.items().size(), 4u) << "Back, Mask, Clipped and Away; the inactive one not";
    const auto corner = [&](std::size_t item) {
        return list.vertices()[list.items()[item].firstVertex].position;
    };
    // The first vertex of an item is its bottom-left corner, which lets one vertex stand for the
    // position of the whole rectangle.
    EXPECT_EQ(corner(0), (Vector3{50, 50, 0}));    // Back's bottom-left, in screen pixels
    EXPECT_EQ(corner(2), (Vector3{200, 200, 0}));  // Clipped: 200 x 200 around (300, 300)
    const DrawList::Item& c = list.items()[2];
    ASSERT_TRUE(c.state.clip.has_value());
    // The mask is 100 x 60 around (300, 300), hence from (250, 270). The vertices of Clipped keep
    // their full size, as the corner check shows; the cut is carried by the item's clip state.
    EXPECT_EQ(*c.state.clip, (Rect{250, 270, 100, 60})) << "the mask's screen rectangle";
    const Color32 colour = list.vertices()[c.firstVertex].color;
    // The group's 0.5 multiplies the image's alpha of 1, and 127.5 rounds up to 128. The group
    // sits on the parent, so the factor is inherited.
    EXPECT_EQ(colour, (Color32{255, 0, 0, 128})) << "half the alpha of its group";
    EXPECT_FALSE(list.items()[0].state.clip.has_value());
}

TEST_F(CanvasTest, ATurnedGraphicIsHitInItsOwnShape) {
    RectTransform& turned = box("Turned", {400, 700}, {100, 100});
    turned.setLocalEulerAngles({0, 0, 45});  // a diamond reaching 70.7 pixels from its centre
    step();
    // The diamond holds points whose horizontal and vertical offsets add up to at most 70.7. Here
    // they add up to 60, though 60 is beyond the upright square's reach of 50; the next point
    // gives 45 + 45 = 90.
    EXPECT_EQ(hitNames({460, 700}), Names{"Turned"});
    EXPECT_EQ(hitNames({445, 745}), Names{}) << "inside the upright square, outside the diamond";
}

// Through the renderer and the headless GL ES device: what the canvas draws lands on the
// screen's pixels, later siblings over earlier ones, masks cutting their children.
TEST_F(CanvasTest, TheOverlayIsDrawnOnTheScreen) {
    TAVRIN_OPEN_DEVICE_OR_SKIP(device);
    const test::AppShaders shaders;
    Screen::setSize(64, 64);
    // With the scaler off, the boxes below can be given directly in pixels of the 64 x 64 screen.
    canvas->gameObject().getComponent<CanvasScaler>()->setEnabled(false);
    box("Red", {16, 16}, {20, 20}).gameObject().getComponent<Image>()->color = {1, 0, 0, 1};
    box("Green", {24, 24}, {20, 20}).gameObject().getComponent<Image>()->color = {0, 1, 0, 1};
    RectTransform& mask = box("Mask", {48, 48}, {10, 10});
    mask.gameObject().addComponent<RectMask>();
    // Fully transparent, so the mask leaves no colour of its own and the pixels tested there show
    // Blue alone; its rectangle clips all the same.
    mask.gameObject().getComponent<Image>()->color = {0, 0, 0, 0};
    box("Blue", {5, 5}, {30, 30}, &mask).gameObject().getComponent<Image>()->color = {0, 0, 1, 1};
    step();
    auto shot = captureScreen(world());
    // Boxes are placed from the bottom of the screen while the captured rows count from the top,
    // so y is flipped within the 64 rows.
    const auto at = [&](int x, int y) { return test::pixelAt(*shot, x, 63 - y); };
    EXPECT_TRUE(test::near(at(10, 10), {255, 0, 0, 255})) << test::describe(at(10, 10));
    EXPECT_TRUE(test::near(at(22, 22), {0, 255, 0, 255})) << "the later sibling on top";
    EXPECT_TRUE(test::near(at(48, 48), {0, 0, 255, 255})) << test::describe(at(48, 48));
    // Blue reaches x = 63 but the mask ends at 53, so without the cut this pixel would be blue.
    EXPECT_FALSE(test::near(at(56, 48), {0, 0, 255, 255})) << "cut by the mask";
}

TEST_F(CanvasTest, CanvasesOfACameraDrawnLaterComeFirst) {
    const auto cameraCanvas = [&](const char* name, float depth) {
        GameObject& eye = world().createObject(std::string(name) + " camera");
        auto& camera = eye.addComponent<Camera>();
        camera.orthographic = true;
        camera.orthographicSize = 667;
        camera.depth = depth;
        GameObject& seen = world().createUiObject(std::string(name) + " canvas");
        auto& c = seen.addComponent<Canvas>();
        c.renderMode = Canvas::RenderMode::ScreenSpaceCamera;
        c.worldCamera = &camera;
        box(name, {100, 100}, {50, 50}, &seen.transform());
    };
    // Created in the order 1, 0, 2, so that neither creation order nor its reverse matches the
    // expected result and only the camera depth can explain it.
    cameraCanvas("Front", 1);
    cameraCanvas("Back", 0);
    cameraCanvas("Top", 2);
    step();
    EXPECT_EQ(hitNames({100, 100}), (Names{"Top", "Front", "Back"}));
}
