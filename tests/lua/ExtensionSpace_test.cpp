// The helper library's conversions, curves, distances and overlap tests, called from Lua.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/GameConst.h"
#include "tests/lua/ExtensionFixture.h"

namespace extensiontest {
namespace {

// One row of a table: the expression is evaluated in the fixture's VM, so it can name whatever
// `ui`, `object` or `publish` made global beforehand.
struct ValueCase {
    const char* code;  // a Lua expression
    Vector3 expected;
};

// Screen (500, 1000) is world (0, 0); 100 pixels a unit; the canvas's UI units are pixels.
class ExtensionSpaceTest : public ExtensionTest {
protected:
    // Prepends "return " to each expression, so a row must be a single Lua expression and not a
    // statement. The trace names the failing row.
    void check(const std::vector<ValueCase>& cases, float tolerance = 1e-3f) {
        for (const ValueCase& c : cases) {
            SCOPED_TRACE(c.code);
            expectNear(run<Vector3>(std::string("return ") + c.code), c.expected, tolerance);
        }
    }
};

// Covers both call styles, as a method on the object and as a function of tavrin.Extension that
// takes the object first, or nil where the object plays no part in the result.
TEST_F(ExtensionSpaceTest, ScreenWorldAndLocalPointsThroughTheCanvasCamera) {
    RectTransform& r = ui("r", {50, 20}, {100, 60});  // world (0.5, 0.2)
    ui("inner", {10, 10}, {10, 10}, &r);
    object("tr", {2, 1, 0});
    GameObject& overlayObject = h.world().createUiObject("Overlay");
    publish("overlay", overlayObject.addComponent<Canvas>());
    // r's centre is at screen (550, 1020), so screen (600, 1000) is 50 right of it and 20 below:
    // (50, -20). worldToLocal2 raises tr from (2, 1) by 0.5 to (2, 1.5), which is (200, 150) in UI
    // units. World (-1, -2) lands on screen (500 - 100, 1000 - 200). Local (10, 10) in r is world
    // (0.5 + 0.1, 0.2 + 0.1).
    check({
        {"tavrin.Extension.worldToLocal(r, 600, 1000, canvas)", {50, -20}},
        {"r:worldToLocal(500, 1000, canvas)", {-50, -20}},
        {"tavrin.Extension.worldToLocal1(nil, 600, 1100, canvas)", {1, 1}},
        {"canvas:ScreenPointToCanvas(600, 1100)", {1, 1}},
        {"tavrin.Extension.worldToLocal2(nil, tr, 0.5, canvas)", {200, 150}},
        {"r:worldToLocal3({x = 1, y = 0, z = 0}, canvas)", {50, -20}},
        {"r:worldToLocal3(1, 0, canvas)", {50, -20}},
        {"r:UIWorldToScreenPos(canvas)", {550, 1020}},
        {"tavrin.Extension.UIWorldToScreenPos(nil, canvas, {x = -1, y = -2, z = 0})", {400, 800}},
        // Without a camera, world units are screen pixels (an overlay canvas).
        {"tr:UIWorldToScreenPos(overlay)", {2, 1}},
        {"r:LuaTransformPoint(inner)", {0.6f, 0.3f, 0}},
        {"r:LuaTransformPoint(10, 10)", {0.6f, 0.3f, 0}},
        {"r:LuaInverseTransformPoint(inner)", {10, 10, 0}},
        {"tavrin.Extension.LuaInverseTransformPoint(r, 0.6, 0.3)", {10, 10, 0}},
    });
    // Runs the call again because _tempVec3 is shared state that the rows after it may have
    // overwritten. It must hold the raised world point, (2, 1 + 0.5), and not the UI result.
    run("tavrin.Extension.worldToLocal2(nil, tr, 0.5, canvas)");
    expectNear(Extension::_tempVec3, {2, 1.5f, 0});
    // Half a viewport for 375 and 667 means a UI reference size of 750 x 1334.
    EXPECT_NEAR(run<float>("return tavrin.Extension.uiWidthToViewport(375)"), 0.5f, 1e-6f);
    EXPECT_NEAR(run<float>("return tavrin.Extension.uiHeightToViewport(667)"), 0.5f, 1e-6f);
}

// The three rectangles are given as centre x, centre y, width and height in viewport units. With
// the pivot at the top-left, the centre is half a width right of (0.6, 0.6) and half a height
// below it: (0.6 + 0.1, 0.6 - 0.05). The top variant keeps that x, goes back up to y 0.6 and has
// no size; the 99 passed to it leaves no mark on the expected value.
TEST_F(ExtensionSpaceTest, ViewportRectanglesOfUiElements) {
    // World (1, 2): viewport (0.6, 0.6); its pivot at the top-left corner; 0.2 x 0.1 of the UI
    // reference size.
    RectTransform& target = ui("target", {100, 200}, {150, 133.4f});
    target.setPivot({0, 1});
    // The canvas scale of 0.01 makes 150 UI units 1.5 world units, and 1.5 x 2 x 100 = 300 out of
    // 750 is 0.4. The height works out as 0.2 in the same way, so the expected centre is (0.8,
    // 0.5).
    const float w = 0.01f * 150 * 2 * 100 / GameConst::ViewWidth;
    const float h = 0.01f * 133.4f * 2 * 100 / GameConst::ViewHeight;
    struct Case {
        const char* code;
        Vector4 expected;
    };
    const Case cases[] = {
        {"return target:getViewportCenter()", {0.7f, 0.55f, 0.2f, 0.1f}},
        {"return target:getWorldUIViewportCenter(2)", {0.6f + 0.5f * w, 0.6f - 0.5f * h, w, h}},
        {"return target:getViewportTop(99)", {0.7f, 0.6f, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const Vector4 v = run<Vector4>(c.code);
        EXPECT_NEAR(v.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(v.y, c.expected.y, 1e-5f);
        EXPECT_NEAR(v.z, c.expected.z, 1e-5f);
        EXPECT_NEAR(v.w, c.expected.w, 1e-5f);
    }
}

// The limits of -0.05 and 1.05 fall at world x = -5.5 and 5.5 and at world y = -11 and 11. Rows on
// a limit must be unseen and rows just inside it seen, which pins the comparison as strict on the
// sides tried.
TEST_F(ExtensionSpaceTest, CanSeeIsStrictlyWithinFivePercentAroundTheView) {
    // Viewport x = (x + 5) / 10, y = (y + 10) / 20.
    struct Case {
        Vector3 position;
        bool seen;
    };
    const Case cases[] = {
        {{5.49f, 0, 0}, true},   // viewport x 1.049
        {{5.5f, 0, 0}, false},   // exactly 1.05
        {{-5.49f, 0, 0}, true},  // -0.049
        {{-5.5f, 0, 0}, false},  // -0.05
        {{0, 10.98f, 0}, true},  // viewport y 1.049
        {{0, -11, 0}, false},    // -0.05
        {{0, 0, -50}, true},     // behind the camera: depth is not looked at
    };
    Transform& t = object("t");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position.x << "," << c.position.y);
        t.setPosition(c.position);
        EXPECT_EQ(run<bool>("return t:CanSee()"), c.seen);
    }
    // Without the tag no main camera is found, and the call must raise an error that says so
    // instead of answering false.
    camera->gameObject().setTag("Untagged");
    EXPECT_NE(errorOf("t:CanSee()").find("no main camera"), std::string::npos);
}

// The box is centred on (500, 1000). x = 450 and x = 550 count as inside, while y = 970 and y =
// 1030 do not; one pixel further in, y = 1029 does. Swapping a strict comparison for an inclusive
// one on either axis breaks a row.
TEST_F(ExtensionSpaceTest, PointerContainmentTakesTheLeftAndRightEdgesButNotTopOrBottom) {
    // A canvas without a camera: its world units are screen pixels, so the edges are exact.
    GameObject& pixels = h.world().createUiObject("Pixels");
    // At scale 1 and placed on the screen's centre, this canvas gives the box whole-number edges,
    // free of the rounding that the fixture's 0.01 scale could bring.
    pixels.transform().setPosition({500, 1000, 0});
    auto& pixelCanvas = pixels.addComponent<Canvas>();
    pixelCanvas.renderMode = Canvas::RenderMode::WorldSpace;
    publish("pixels", pixelCanvas);
    ui("box", {}, {100, 60}, &pixels.transform());  // screen x 450..550, y 970..1030
    struct Case {
        Vector2 pointer;
        bool inside;
    };
    const Case cases[] = {{{450, 1000}, true},  {{550, 1000}, true}, {{449, 1000}, false},
                          {{500, 1030}, false}, {{500, 970}, false}, {{460, 1029}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pointer.x << "," << c.pointer.y);
        // The press is followed by a frame before Lua asks for the pointer. Releasing it and
        // running another frame afterwards lets the next row start with a new press of pointer 0.
        touches.pointer(0, input::PointerPhase::Down, c.pointer.x, c.pointer.y);
        h.step();
        EXPECT_EQ(run<bool>("return pixels:LuaUIContainMousePos(box)"), c.inside);
        touches.pointer(0, input::PointerPhase::Up, c.pointer.x, c.pointer.y);
        h.step();
    }
}

// The screen points become world (1, 1), (1.4, 1.4) and (2, 1). The collider sits at (1, 1) with
// the outline it was created with, so that outline has to reach 0.4 right and up from its origin
// but not 1 to the right.
TEST_F(ExtensionSpaceTest, IsPointInProjectsTheScreenPointOntoTheCanvas) {
    auto& poly =
        object("zone", {1, 1, 0}).gameObject().addComponent<physics2d::PolygonCollider2D>();
    publish("poly", poly);
    EXPECT_TRUE(run<bool>("return poly:isPointIn({x = 600, y = 1100}, canvas)"));
    EXPECT_TRUE(run<bool>("return poly:isPointIn({x = 640, y = 1140}, canvas)"));
    EXPECT_FALSE(run<bool>("return tavrin.Extension.isPointIn(poly, {x = 700, y = 1100}, canvas)"));
}

// Curves run on past their ends, while both lerps clamp to them.
TEST_F(ExtensionSpaceTest, CurvesLerpsAndDistances) {
    object("from", {1, 1, 1});
    ui("ui", {50, 20});  // world (0.5, 0.2, 0)
    object("far", {1, 2, 3});
    const std::string e = "tavrin.Extension.";
    // Step 5 of 25 is t = 0.2: x = 2 x 0.8 x 0.2 x 10 + 0.04 x 20 = 4 and y = 3.2. Step 50 is t =
    // 2 and gives x = -40 + 80 = 40 and y = -40. The cubic at t = -1 gives x = 60 - 10 = 50 and y
    // = -120 + 60 = -60.
    check({
        // S (0, 0), M (10, 10), E (20, 0), walked in 25 steps.
        {"tavrin.Extension.LuaCreatBezierCurvePoint(nil, 20, 0, 10, 10, 0, 0, 0)", {0, 0, 0}},
        {"tavrin.Extension.LuaCreatBezierCurvePoint(nil, 20, 0, 10, 10, 25, 0, 0)", {20, 0, 0}},
        {"tavrin.Extension.LuaCreatBezierCurvePoint(nil, 20, 0, 10, 10, 5, 0, 0)", {4, 3.2f, 0}},
        {"tavrin.Extension.LuaCreatBezierCurvePoint(nil, 20, 0, 10, 10, 50, 0, 0)", {40, -40, 0}},
        // The middle point on the start point: the first segment has no length.
        {"tavrin.Extension.LuaCreatBezierCurvePoint(nil, 10, 0, 0, 0, 10, 0, 0)", {1.6f, 0, 0}},
        {"tavrin.Extension.CreatTwoBezierCurvePoint(nil, 0.5, 0, 0, 20, 0, 10, 10)", {10, 5, 0}},
        {"tavrin.Extension.CreatTwoBezierCurvePoint(nil, 2, 0, 0, 20, 0, 10, 10)", {40, -40, 0}},
        {"tavrin.Extension.LuaCubicBezier(nil, 0.5, 0, 0, 0, 10, 10, 10, 10, 0)", {5, 7.5f, 0}},
        {"tavrin.Extension.LuaCubicBezier(nil, 1, 0, 0, 0, 10, 10, 10, 10, 0)", {10, 0, 0}},
        {"tavrin.Extension.LuaCubicBezier(nil, -1, 0, 0, 0, 10, 10, 10, 10, 0)", {50, -60, 0}},
        {"from:LuaLerp({x = 3, y = 5, z = 1}, 0.5)", {2, 3, 1}},
        {"from:LuaLerp({x = 3, y = 5, z = 1}, 1.5)", {3, 5, 1}},
        {"from:LuaLerp({x = 3, y = 5, z = 1}, -1)", {1, 1, 1}},
        {"tavrin.Extension.LuaLerp(nil, 0, 0, 10, 20, 0.25)", {2.5f, 5, 0}},
        {"tavrin.Extension.LuaLerp(nil, 0, 0, 10, 20, 1.5)", {10, 20, 0}},
        {"tavrin.Extension.LuaLerp(nil, 0, 0, 10, 20, -1)", {0, 0, 0}},
    });
    struct Distance {
        const char* code;
        float expected;
    };
    // All but one of the rows are 3-4-5 triangles, such as (0.5, 0.2) to (3.5, 4.2). The remaining
    // one differs in z alone, 3 against 5, and so shows that the three-number form counts depth.
    const Distance distances[] = {
        {"ui:LuaDistance(3.5, 4.2)", 5},
        {"far:LuaDistance(1, 2, 5)", 2},
        {"tavrin.Extension.CheckDis(far, 4, 6, 3)", 5},
        {"tavrin.Extension.LuaImageDis(nil, 1, 1, 4, 5)", 5},
    };
    for (const Distance& d : distances) {
        SCOPED_TRACE(d.code);
        EXPECT_NEAR(run<float>(std::string("return ") + d.code), d.expected, 1e-4f);
    }
}

TEST_F(ExtensionSpaceTest, ToMoveStepsTowardsThePointAndStaysPutOnIt) {
    RectTransform& r = ui("r");
    // The way to (30, 40) is 50 long, so its direction is (0.6, 0.8) and a step of 10 ends on (6,
    // 8).
    run("r:LuaToMove(30, 40, 10)");
    EXPECT_EQ(r.anchoredPosition(), (Vector2{6, 8}));
    run("r:LuaToMove(6, 8, 10)");  // already there: no direction to go
    EXPECT_EQ(r.anchoredPosition(), (Vector2{6, 8}));
    // Dividing by the zero distance would give NaN, which would then stay in the element's
    // position.
    EXPECT_FALSE(std::isnan(r.anchoredPosition().x));
    // The point is 3 away and the step is 5, so y goes from 8 to 13, beyond the 11 asked for.
    run("tavrin.Extension.LuaToMove(r, 6, 11, 5)");  // past the point: the step is not cut
    EXPECT_EQ(r.anchoredPosition(), (Vector2{6, 13}));
}

// ---- 2D overlap tests ----

class OverlapTest : public ExtensionTest {
protected:
    // Has to agree with the library's filter: layer 8 is the mask bit 1 << 8 = 256 that the first
    // test reads back.
    static constexpr int kLayer = 8;

    // Both probes go on layer 0, outside the filter's mask, so that they don't turn up in each
    // other's results although they share the origin.
    OverlapTest() {
        probe = &collider<physics2d::PolygonCollider2D>("probe", {0, 0}, 0);
        probe->points = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        publish("probe", *probe);
        box = &collider<physics2d::BoxCollider2D>("boxProbe", {0, 0}, 0);
        publish("boxProbe", *box);
    }
    // A collider on an object of that name and layer at (x, y).
    template <class C>
    C& collider(const std::string& name, Vector2 at, int layer = kLayer) {
        GameObject& o = h.world().createObject(name);
        o.setLayer(layer);
        o.transform().setPosition(at);
        return o.addComponent<C>();
    }
    // By default sits at the origin on the filtered layer, where it overlaps both probes.
    physics2d::BoxCollider2D& target(const std::string& name, Vector2 at = {}) {
        return collider<physics2d::BoxCollider2D>(name, at);
    }
    // Reads a result buffer out through Lua, where indexes start at 1: five slots for "result" and
    // two for the other. An empty slot becomes "-", so leftovers from an earlier query can be told
    // from cleared slots.
    std::vector<std::string> bufferNames(const char* buffer) {
        return run<std::vector<std::string>>(std::string(R"(
            local names = {}
            for i = 1, )") + (std::string(buffer) == "result" ? "5" : "2") +
                                             R"( do
                local c = tavrin.Extension.)" +
                                             buffer + R"([i]
                names[i] = c and c.gameObject.name or "-"
            end
            return names)");
    }

    physics2d::PolygonCollider2D* probe = nullptr;
    physics2d::BoxCollider2D* box = nullptr;
};

// Seven overlaps meet a buffer of five slots. Each of the seven names must still be found, so an
// answer taken from the buffer alone would miss at least two of them.
TEST_F(OverlapTest, CheckCollide2DExaminesEveryOverlapNotOnlyTheBufferedOnes) {
    const std::vector<std::string> names = {"a", "b", "c", "d", "e", "f", "g"};
    std::vector<physics2d::BoxCollider2D*> targets;
    for (const std::string& n : names) targets.push_back(&target(n));
    target("hidden", {}).gameObject().setLayer(0);
    target("away", {5, 5});
    for (const std::string& n : names) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(run<bool>("return probe:CheckCollide2D('" + n + "')"));
    }
    EXPECT_FALSE(run<bool>("return probe:CheckCollide2D('hidden')")) << "layer 0 is filtered out";
    EXPECT_FALSE(run<bool>("return tavrin.Extension.CheckCollide2D(probe, 'away')"));
    EXPECT_EQ(run<int>("return tavrin.Extension.filter.layerMask"), 256);
    const std::vector<std::string> buffered = bufferNames("result");
    // Which five are buffered, and in what order, is left open. An empty slot fails too, because
    // "-" isn't among the names.
    for (const std::string& n : buffered) {
        SCOPED_TRACE(n);
        EXPECT_NE(std::find(names.begin(), names.end(), n), names.end());
    }

    // Later, a query that finds one: only that one counts, and the buffer holds only it.
    for (std::size_t i = 1; i < targets.size(); ++i) targets[i]->transform().setPosition({9, 9});
    // b has moved away but may still be in the buffer from the earlier queries; a stale entry must
    // not count as a hit.
    EXPECT_FALSE(run<bool>("return probe:CheckCollide2D('b')"));
    EXPECT_TRUE(run<bool>("return probe:CheckCollide2D('a')"));
    EXPECT_EQ(bufferNames("result"), (std::vector<std::string>{"a", "-", "-", "-", "-"}));
}

// The two forms number their answers differently. Both give 0 for no overlap, but with nothing
// except "a" the polygon form gives 2 and the box form 1, and with others alone they give 1 and 2.
// In the mixed row both give 1, so a caller can't swap one form for the other.
TEST_F(OverlapTest, CheckOtherCollide2DAndItsBoxForm) {
    struct Case {
        const char* name;
        std::vector<std::string> overlapping;
        int other;  // CheckOtherCollide2D(probe, "a")
        int box;    // CheckOtherCollide2D1(boxProbe, "a")
    };
    const Case cases[] = {
        {"nothing", {}, 0, 0},
        {"only the filtered name", {"a", "a"}, 2, 1},
        {"another name amid many of the filtered one", {"a", "a", "a", "b", "a", "a", "a"}, 1, 1},
        {"only others", {"b", "c", "d"}, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<GameObject*> made;
        for (const std::string& n : c.overlapping) made.push_back(&target(n).gameObject());
        EXPECT_EQ(run<int>("return probe:CheckOtherCollide2D('a')"), c.other);
        EXPECT_EQ(run<int>("return tavrin.Extension.CheckOtherCollide2D1(boxProbe, 'a')"), c.box);
        // Targets left behind would overlap the probes in the next row; "only others" would then
        // meet an "a".
        for (GameObject* o : made) o->destroy();
    }
}

// No overlap gives an empty string and leaves both slots empty, not nil or an error.
TEST_F(OverlapTest, CheckOneCollide2DNamesTheFirstFound) {
    EXPECT_EQ(run<std::string>("return probe:CheckOneCollide2D()"), "");
    EXPECT_EQ(bufferNames("result1"), (std::vector<std::string>{"-", "-"}));
    target("lamp");
    EXPECT_EQ(run<std::string>("return tavrin.Extension.CheckOneCollide2D(probe)"), "lamp");
    EXPECT_EQ(bufferNames("result1"), (std::vector<std::string>{"lamp", "-"}));
}

// The answers are 2 for wholly inside, 1 for partly and 3 for outside, and an outline without
// points counts as outside.
TEST_F(OverlapTest, CheckContainsTakesTheOutlineAsLocalPointsOfTheTransform) {
    // `tr` sits 10 units right of the probe (the square -1..1): local (-10, 0) is its centre.
    object("tr", {10, 0, 0});
    // Placed far off at (50, 50) so that a result based on the outline's own transform would
    // differ from one based on `tr`.
    auto& outline = collider<physics2d::PolygonCollider2D>("outline", {50, 50}, 0);
    outline.setEnabled(false);  // only its points are read
    publish("outline", outline);
    struct Case {
        const char* name;
        std::vector<Vector2> points;
        int expected;
    };
    // Adding tr's 10 to x, the first row becomes (0, 0), (0.5, 0) and (0, 0.5), within the square.
    // In the second, -7 becomes 3 and lies outside it. In the third, the points start at x = 10.
    const Case cases[] = {
        {"all inside", {{-10, 0}, {-9.5f, 0}, {-10, 0.5f}}, 2},
        {"half across", {{-10, 0}, {-7, 0}, {-7, 0.5f}, {-10, 0.5f}}, 1},
        {"all outside", {{0, 0}, {1, 0}, {0, 1}}, 3},
        {"no points", {}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        outline.points = c.points;
        EXPECT_EQ(run<int>("return probe:CheckContains(tr, outline)"), c.expected);
    }
}

}  // namespace
}  // namespace extensiontest
