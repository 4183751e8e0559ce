/*
 * Checks that the skeleton renderers, in the scene and on a canvas, turn skeleton data into a
 * moving pose and into quads, and how they deal with bad names, listeners and their own
 * destruction. Most tests share the skeleton built by chainData() and advance it in fixed steps,
 * so that times, colours and corners can be worked out by hand. A renderer made from a template
 * gets its data and animation from its fields, while one added in code is given its data first and
 * then a call to initialize(). The last test goes on to rendered pixels; the others stop at poses,
 * quads, draw lists and events.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/scene/serialization.h"
#include "engine/skeletal/renderers.h"
#include "engine/testing/harness.h"
#include "tests/engine/render/render_fixture.h"
#include "tests/engine/skeletal/skeletal_fixture.h"
#include "tests/engine/ui/ui_fixture.h"

namespace tavrin::skeletal {
namespace {

using nlohmann::json;

// Templates name their data by the address "test/Chain", so the fixture holds data_ for the whole
// test; expectWalking checks that a renderer got this very object and not another copy.
class RenderersTest : public ::testing::Test {
protected:
    // The skeletal types go into the registry before the harness receives it, so templates can
    // name them from the start.
    RenderersTest() : data_(test::chainData()) {
        registerSkeletalTypes(registry_);
        harness_ = std::make_unique<test::Harness>(&registry_);
    }

    // A template holding one renderer of `type` with these fields.
    GameObject& make(const std::string& type, json fields, bool ui = false) {
        json object = {{"name", "Guest"},
                       {"components", json::array({{{"type", type}, {"fields", fields}}})}};
        // With a rect the same template makes a UI object, which the canvas renderer is tested on.
        if (ui) object["rect"] = {{"sizeDelta", {200, 300}}};
        return harness_->world().instantiate(object);
    }

    // Walk from the fields, run 16 frames at twice the speed (past walk's half way, where the
    // head hides and the draw order turns round), and check the pose and the quads.
    template <class Renderer>
    void expectWalking(const std::string& type, bool ui, float unitsPerPixel) {
        // The trace names the renderer type in a failure, since both types run through the same
        // lines. A failed ASSERT leaves this helper only, and the calling test carries on with its
        // next type.
        SCOPED_TRACE(type);
        GameObject& object = make(type,
                                  {{"skeletonData", "test/Chain"},
                                   {"initialSkin", "A"},
                                   {"animationName", "walk"},
                                   {"timeScale", 2}},
                                  ui);
        auto* renderer = object.getComponent<Renderer>();
        ASSERT_TRUE(renderer && renderer->state() && renderer->skeleton());
        EXPECT_EQ(renderer->skeletonData, data_);
        // Skin "default" has no body, so a Body_A here, before the first frame, shows that
        // initialSkin was applied while the object was being made.
        EXPECT_EQ(renderer->skeleton()->slots()[1].attachment()->name, "Body_A");

        // 16 frames of 1/60 s at time scale 2 give 32/60 = 0.533 s of track time, just past walk's
        // keys at 0.5.
        harness_->step(16, 1.0f / 60);
        auto entry = renderer->state()->current(0);
        ASSERT_TRUE(entry);
        // The template says nothing about looping, so this checks the default.
        EXPECT_TRUE(entry->loop());
        EXPECT_NEAR(entry->trackTime(), 16.0f / 30, 1e-4);
        // A rotation key is added to the bone's setup angle and does not replace it: 30 from the
        // setup plus 50 from walk.
        EXPECT_NEAR(renderer->skeleton()->findBone("lower")->pose.rotation, 30 + 50, 1e-4);
        EXPECT_EQ(renderer->skeleton()->slots()[2].attachment(), nullptr);

        // The shadow's corner lies at (12, 12) in skeleton space (the root at (10, 20), turned
        // and stretched), moved by walk's (4, 0), in the object's units.
        const auto& quads = renderer->quads();
        // The hidden head gives no quad, which leaves body and shadow. In the reversed order the
        // shadow, slot 0, comes last.
        ASSERT_EQ(quads.size(), 2u);
        EXPECT_EQ(quads.back().slot, 0);
        // The shadow is 8x4, so its bottom-left corner is (-4, -2). The root's scaleX of 2 makes
        // that (-8, -2), its 90 degree turn (2, -8), and its place at (10, 20) gives (12, 12).
        // With walk's shift x is 16, which is 0.16 in the scene and 16 on a canvas.
        EXPECT_NEAR(quads.back().positions[0].x, 16 * unitsPerPixel, 1e-4);
        EXPECT_NEAR(quads.back().positions[0].y, 12 * unitsPerPixel, 1e-4);
        // No frame is stepped after the move, so quads() itself has to follow the transform.
        object.transform().setLocalPosition({3, 0, 0});
        EXPECT_NEAR(renderer->quads().back().positions[0].x, 3 + 16 * unitsPerPixel, 1e-4);

        // Saving must turn the data back into its address, the same text the template came with.
        EXPECT_EQ(writeObject(object)["components"][0]["fields"]["skeletonData"], "test/Chain");
        object.destroy();
    }

    // The harness keeps company with a pointer to registry_, so it is declared last and destroyed
    // first.
    ComponentRegistry registry_;
    std::shared_ptr<SkeletonData> data_;
    std::unique_ptr<test::Harness> harness_;
};

TEST_F(RenderersTest, BothAnimateHeadlessFromTheirFields) {
    // A scene unit is 100 skeleton pixels, hence 0.01, while a canvas unit is one pixel.
    expectWalking<SkeletonRenderer>("SkeletonRenderer", false, 0.01f);
    expectWalking<UISkeletonRenderer>("UISkeletonRenderer", true, 1);
}

TEST_F(RenderersTest, TheSceneRendererGivesCamerasOfItsLayerItsQuads) {
    // No animation is named, so the skeleton stays in its setup pose and draws its head too. Skin
    // A has no shadow; that quad comes from the default skin.
    GameObject& object = make("SkeletonRenderer", {{"skeletonData", "test/Chain"},
                                                   {"initialSkin", "A"},
                                                   {"sortingOrder", 7},
                                                   {"color", {1, 1, 1, 0.5}}});
    object.transform().setPosition({0, 0, 4});
    object.setLayer(5);
    auto* renderer = object.getComponent<SkeletonRenderer>();
    Camera& camera = harness_->world().createObject("Camera").addComponent<Camera>();
    // The camera at z = -10 and the object at z = 4 are 14 apart, the depth expected of each item
    // below.
    camera.transform().setPosition({0, 0, -10});

    DrawList list;
    list.reset(&camera);
    renderer->collect(camera, list);
    const auto& quads = renderer->quads();
    ASSERT_EQ(list.items().size(), 3u);  // shadow, body, head: one quad each
    ASSERT_EQ(quads.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const DrawList::Item& item = list.items()[i];
        EXPECT_EQ(item.state.texture, quads[i].texture);
        EXPECT_EQ(item.state.sortingOrder, 7);
        EXPECT_FLOAT_EQ(item.state.depth, 14);
        // Corner 2 lies diagonally opposite corner 0, so a mix-up in the order of the vertices or
        // uvs would show here.
        const Vertex& corner = list.vertices()[item.firstVertex + 2];
        EXPECT_EQ(corner.position, quads[i].positions[2]);
        EXPECT_EQ(corner.uv, quads[i].uvs[2]);
    }
    // The body slot's colour (1, 0.5, 0.5) times the renderer's half alpha.
    EXPECT_EQ(list.vertices()[list.items()[1].firstVertex].color, (Color32{255, 128, 128, 128}));

    // The mask loses bit 5 alone, the object's layer. The list is reset before collecting again,
    // as the three earlier items would otherwise still be in it.
    camera.cullingMask = ~(1u << 5);
    list.reset(&camera);
    renderer->collect(camera, list);
    EXPECT_TRUE(list.items().empty());
}

TEST_F(RenderersTest, UnknownDataSkinsAndAnimationsWarnAndLeaveItStill) {
    // Data that can't be found leaves the renderer without a skeleton, and quads() must still be
    // callable and give an empty list.
    GameObject& missing = make("SkeletonRenderer", {{"skeletonData", "test/None"}});
    auto* renderer = missing.getComponent<SkeletonRenderer>();
    EXPECT_EQ(renderer->skeleton(), nullptr);
    EXPECT_TRUE(renderer->quads().empty());

    GameObject& odd =
        make("SkeletonRenderer",
             {{"skeletonData", "test/Chain"}, {"initialSkin", "Z"}, {"animationName", "fly"}});
    // Several frames pass so that a warning repeated each frame would push the count beyond the
    // three expected below.
    harness_->step(3);
    auto* still = odd.getComponent<SkeletonRenderer>();
    EXPECT_EQ(still->state()->current(0), nullptr);
    EXPECT_EQ(still->skeleton()->skin(), nullptr);
    const auto warnings = harness_->messagesOf(log::Kind::Warning);
    // The order follows the calls: the missing data from the first object, then the second
    // object's skin, then its animation.
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_NE(warnings[0].condition.find("test/None"), std::string::npos);
    EXPECT_NE(warnings[1].condition.find("no skin named \"Z\""), std::string::npos);
    EXPECT_NE(warnings[2].condition.find("no animation named \"fly\""), std::string::npos);
    EXPECT_TRUE(harness_->messagesOf(log::Kind::Exception).empty());
}

TEST_F(RenderersTest, ADestroyedRendererStopsItsListeners) {
    GameObject& object =
        make("SkeletonRenderer", {{"skeletonData", "test/Chain"}, {"animationName", "idle"}});
    auto* renderer = object.getComponent<SkeletonRenderer>();
    // The listener holds its own share of the counter, so use_count() tells whether the listener
    // still exists.
    auto completions = std::make_shared<int>(0);
    renderer->state()->addListener([completions](const AnimationEvent& event) {
        if (event.type == EventType::Complete) ++*completions;
    });
    // 70 frames are 1.17 s, enough for one pass of the 1 s idle and not for a second.
    harness_->step(70, 1.0f / 60);
    EXPECT_EQ(*completions, 1);

    object.destroy();
    EXPECT_EQ(completions.use_count(), 1);  // the listener is released at once
    // Two more seconds would complete idle twice more if the destroyed renderer were still being
    // advanced.
    harness_->step(120, 1.0f / 60);
    EXPECT_EQ(*completions, 1);
}

TEST_F(RenderersTest, AListenerMayDestroyOrReinitialiseItsRenderer) {
    GameObject& first =
        make("SkeletonRenderer", {{"skeletonData", "test/Chain"}, {"animationName", "idle"}});
    auto* doomed = first.getComponent<SkeletonRenderer>();
    int heard = 0;
    // The listener is added after the animation was set, yet it is expected to hear the start, so
    // that event is delivered during a step. On completion it destroys the renderer whose state is
    // calling it.
    doomed->state()->addListener([&](const AnimationEvent& event) {
        ++heard;
        if (event.type == EventType::Complete) first.destroy();
    });
    GameObject& second =
        make("SkeletonRenderer", {{"skeletonData", "test/Chain"}, {"animationName", "idle"}});
    auto* renewed = second.getComponent<SkeletonRenderer>();
    renewed->state()->addListener([&](const AnimationEvent& event) {
        if (event.type != EventType::Complete) return;
        // The field is changed first because initialize() takes the animation to play from it.
        // This too runs inside the state's own event call.
        renewed->animationName = "walk";
        renewed->initialize();
    });

    // 90 frames are 1.5 s: idle completes at 1 s, and the remaining 30 frames take the new walk to
    // 0.5 s.
    harness_->step(90, 1.0f / 60);
    EXPECT_EQ(heard, 3);  // start, blink, complete; then nothing from the destroyed one
    EXPECT_EQ(renewed->state()->current(0)->animation().name, "walk");
    EXPECT_NEAR(renewed->state()->current(0)->trackTime(), 0.5f, 1e-3);
    EXPECT_TRUE(harness_->messagesOf(log::Kind::Exception).empty());
}

// On a canvas: drawn in hierarchy order with the canvas group's alpha, and no raycast target.
class UISkeletonTest : public test::UiTest {
protected:
    UISkeletonTest() : data_(test::chainData()) {}
    std::shared_ptr<SkeletonData> data_;
};

TEST_F(UISkeletonTest, DrawsInItsCanvasFadedByItsGroupAndCatchesNoPointer) {
    RectTransform& back = box("Back", {375, 600}, {300, 300});
    GameObject& girl = world().createUiObject("Girl");
    RectTransform& rect = *girl.rectTransform();
    rect.setParent(&canvas->transform(), false);
    // With both anchors at (0, 0) the anchored position counts from the canvas's corner, which
    // puts the pivot at (375, 600), in the middle of the back box.
    rect.setAnchorMin({0, 0});
    rect.setAnchorMax({0, 0});
    rect.setAnchoredPosition({375, 600});
    girl.addComponent<CanvasGroup>().alpha = 0.5f;
    auto& graphic = girl.addComponent<UISkeletonRenderer>();
    graphic.skeletonData = data_;
    // The component was added without fields, so its data is assigned first and initialize() then
    // builds the skeleton from it.
    graphic.initialize();
    graphic.color = {1, 0.5f, 1, 1};
    EXPECT_FALSE(graphic.raycastTarget);
    EXPECT_EQ(graphic.canvas(), canvas);
    step();

    DrawList list;
    list.reset(nullptr);
    canvas->collectOverlay(list);
    // The back image, then the shadow and the default head (no skin: no body).
    ASSERT_EQ(list.items().size(), 3u);
    const DrawList::Item& shadow = list.items()[1];
    EXPECT_EQ(shadow.state.texture, graphic.skeleton()->slots()[0].attachment()->texture());
    // The shadow slot is white, so the colour is the graphic's (1, 0.5, 1, 1) with its alpha
    // halved by the group: 0.5 becomes 128.
    EXPECT_EQ(list.vertices()[shadow.firstVertex].color, (Color32{255, 128, 255, 128}));
    // Its bottom-left corner: (12, 12) from the pivot at (375, 600), in screen pixels.
    const Vector3 corner = list.vertices()[shadow.firstVertex].position;
    EXPECT_NEAR(corner.x, 387, 1e-3);
    EXPECT_NEAR(corner.y, 612, 1e-3);

    // The point is the skeleton's own pivot, and the skeleton is drawn above the box, yet the
    // pointer must reach the box behind it.
    EXPECT_EQ(hitNames({375, 600}), (std::vector<std::string>{"Back"}));
    graphic.setAlpha(0);
    EXPECT_EQ(graphic.alpha(), 0);
    (void)back;
}

// Through the renderer and the headless GL ES device: the skeleton's quad lands on the
// screen in its texture's colour times its tint.
using SkeletonDrawingTest = test::DrawingTest;

TEST_F(SkeletonDrawingTest, ASkeletonIsDrawnByTheCamera) {
    auto page = test::solidTexture(8, 8, {200, 100, 40, 255});
    auto atlas = SpriteAtlas::create(
        "test/solid",
        {std::make_shared<Sprite>(Sprite{"block", "test/solid", page, {0, 0, 8, 8}})});
    // The attachment's 100x100 overrides the sprite's 8x8, and at 0.01 units per pixel the block
    // is 1 unit wide.
    auto data =
        readSkeletonData("test/Block", R"({"atlas": "test/solid", "bones": [{"name": "root"}],
            "slots": [{"name": "block", "bone": "root", "attachment": "block"}],
            "skins": [{"name": "default", "attachments": [
              {"slot": "block", "placeholder": "block", "width": 100, "height": 100}]}]})",
                         [&](const std::string&) { return atlas; });
    makeCamera();
    auto& renderer = harness_.world().createObject("Block").addComponent<SkeletonRenderer>();
    renderer.skeletonData = data;
    renderer.initialize();
    renderer.color = {1, 1, 1, 1};
    harness_.step();

    auto shot = draw();
    // A 1 x 1 unit block at the centre of a 6-unit, 96-pixel view: pixels 40 to 56.
    EXPECT_TRUE(test::near(test::pixelAt(*shot, 48, 48), {200, 100, 40, 255}))
        << test::describe(test::pixelAt(*shot, 48, 48));
    // The view has 96 / 6 = 16 pixels per unit, so the block reaches 8 pixels either side of 48.
    // Pixel 30 is well outside it, which shows that the colour does not simply fill the screen.
    EXPECT_FALSE(test::near(test::pixelAt(*shot, 30, 48), {200, 100, 40, 255}));
    renderer.setEnabled(false);
    shot = draw();
    EXPECT_FALSE(test::near(test::pixelAt(*shot, 48, 48), {200, 100, 40, 255}))
        << "a disabled renderer draws nothing";
}

}  // namespace
}  // namespace tavrin::skeletal
