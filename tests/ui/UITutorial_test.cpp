/*
 * Checks the tutorial overlay, which darkens the screen except for a hole over a target and
 * decides which taps get through. The fixture stacks a full-screen background, the target and the
 * overlay, in that order, and the log tells which of the first two received a tap. The tests go
 * through the modes, the closing of the hole, the loss of the target, the ownership of materials
 * and the drawn picture. Touches follow the target's rectangle while the picture follows the
 * vector in the material, so the two are checked separately.
 */
#include "ui/UITutorial.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/GameConst.h"
#include "engine/render/renderer.h"
#include "tests/engine/render/render_fixture.h"
#include "tests/ui/UiKitFixture.h"

using namespace tavrin;
using uikit::Log;

namespace {

// The target: 200 x 100 pixels at (200, 200) of the 750 x 1334 screen; the hole as the
// scripts pass it, in fractions of the screen.
constexpr Vector2 kTarget{200, 200}, kTargetSize{200, 100};
// The centre comes first and then the full size, about (0.267, 0.150, 0.267, 0.075). The overlay
// stores half sizes, which is why the tests below divide z and w by 2.
constexpr Vector4 kHole{200.0f / 750, 200.0f / 1334, 200.0f / 750, 100.0f / 1334};

class UITutorialTest : public uikit::UiKitTest {
protected:
    UITutorialTest() {
        // The order of creation is the order of stacking: the background at the bottom, the target
        // above it and the overlay on top of both.
        box("Back", {375, 667}, {750, 1334}).gameObject().addComponent<test::ClickRecorder>().log =
            &log;
        target = &box("Go", kTarget, kTargetSize);
        target->gameObject().addComponent<test::ClickRecorder>().log = &log;
        overlayImage = box("Overlay", {375, 667}, {750, 1334}).gameObject().getComponent<Image>();
        overlayImage->color = {0, 0, 0, 0.6f};
        tutorial = &overlayImage->gameObject().addComponent<UITutorial>();
        step();
    }
    // The flag is global and guiding switches it off, so it is put back for the tests that follow.
    ~UITutorialTest() override { GameGlobal::CanMoveToPlace = true; }

    void guide(bool weak) {
        tutorial->guide(target, kHole.x, kHole.y, kHole.z, kHole.w, nullptr, weak);
    }
    void highlight(bool weak) {
        tutorial->highlight(target, kHole.x, kHole.y, kHole.z, kHole.w, weak);
    }
    // Who takes a tap at `at`: "Go", "Back" or nobody (blocked by the overlay).
    std::string tapped(Vector2 at) {
        log.clear();
        tap(at);
        // An entry such as "Go:click" is cut at the colon. An empty log means that neither of the
        // two objects got the tap.
        return log.empty() ? "blocked" : log.front().substr(0, log.front().find(':'));
    }

    RectTransform* target = nullptr;
    Image* overlayImage = nullptr;
    UITutorial* tutorial = nullptr;
};

}  // namespace

TEST_F(UITutorialTest, TheModesDecideWhatTouchesPass) {
    struct Case {
        const char* name;
        std::function<void()> setUp;
        const char* inside;   // a tap on the target
        const char* outside;  // a tap elsewhere
    };
    // The cases share one overlay and run in this order, so each call must also replace the mode
    // that the case before it left behind.
    const Case cases[] = {
        {"guide: only the hole", [&] { guide(false); }, "Go", "blocked"},
        {"guide, weak: everything", [&] { guide(true); }, "Go", "Back"},
        {"highlight: nothing, not even the target", [&] { highlight(false); }, "blocked",
         "blocked"},
        {"highlight, weak: everything", [&] { highlight(true); }, "Go", "Back"},
        {"a cleared guide: no target, no blocking",
         [&] {
             guide(false);
             tutorial->Clear();
         },
         "Go", "Back"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp();
        step(20);
        // The target reaches 100 pixels to each side and 50 up and down, so an offset of (90, 40)
        // is just inside its corner.
        EXPECT_EQ(tapped(kTarget + Vector2{90, 40}), c.inside);
        EXPECT_EQ(tapped({500, 900}), c.outside);
    }
}

TEST_F(UITutorialTest, TheGuideHoleClosesOntoTheTargetInAThirdOfASecond) {
    GameGlobal::CanMoveToPlace = true;
    guide(false);
    EXPECT_FALSE(GameGlobal::CanMoveToPlace) << "the house camera stays put while guiding";
    // The vector holds half sizes. Half of 200 / 750 is about 0.133, and the hole starts at 1.3
    // times that, about 0.173.
    const float half = kHole.z / 2;
    EXPECT_FLOAT_EQ(tutorial->vec().z, half * 1.3f) << "drawn 30 % larger at first";
    EXPECT_EQ(tutorial->vec().x, kHole.x);
    // Just outside the target, inside the drawn hole: the target's own rectangle decides.
    EXPECT_EQ(tapped(kTarget + Vector2{110, 0}), "blocked");
    // Read after the tap, so that the loop starts from the hole as it is now.
    float previous = tutorial->vec().z;
    // Eleven frames make 0.275 s, still within the closing, so the width has to shrink in each of
    // them.
    for (int frame = 0; frame < 11; ++frame) {
        step(1, 0.025f);
        EXPECT_LT(tutorial->vec().z, previous) << frame;
        previous = tutorial->vec().z;
    }
    step(2, 0.025f);  // 0.325 s: twelve frames of 0.025 s fall a hair short of 0.3 s
    EXPECT_EQ(tutorial->vec(), (Vector4{kHole.x, kHole.y, half, kHole.w / 2}));
    step(3, 0.025f);
    EXPECT_EQ(tutorial->vec().z, half) << "the tween is over";

    highlight(false);
    EXPECT_FALSE(GameGlobal::CanMoveToPlace) << "highlight leaves it as it is";
    tutorial->Clear();
    // This is far larger than the 750 x 1334 screen.
    EXPECT_EQ(tutorial->size(), (Vector2{3000, 3000}));
    EXPECT_EQ(tutorial->vec().z, half) << "the material keeps the last hole";
    overlayImage->gameObject().setActive(false);
    EXPECT_TRUE(GameGlobal::CanMoveToPlace) << "disabling the overlay lets the camera move";
}

TEST_F(UITutorialTest, ADestroyedTargetLeavesNoHoleToTest) {
    guide(false);
    step(20);
    target->gameObject().destroy();
    step();
    // The tap lands where the target was. It reaches the background, so the overlay stops blocking
    // once its target is gone and does not use a stale rectangle.
    EXPECT_EQ(tapped(kTarget), "Back");
}

TEST_F(UITutorialTest, EveryOverlayDrawsWithAMaterialOfItsOwn) {
    // The shaders have to be available before the material below is built and before the overlays
    // are added, since both look one up.
    const test::AppShaders shaders;
    const auto shared = std::make_shared<Material>(Shader::find("UI/Hollow"));
    std::vector<UITutorial*> overlays;
    for (const char* name : {"First", "Second"}) {
        Image& image = *box(name, {375, 667}, {750, 1334}).gameObject().getComponent<Image>();
        image.material = shared;
        overlays.push_back(&image.gameObject().addComponent<UITutorial>());
    }
    // The two holes differ only in x. With a common material the second call would overwrite the
    // first, and both would read 0.75.
    overlays[0]->guide(target, 0.25f, 0.5f, 0.1f, 0.1f, nullptr, false);
    overlays[1]->guide(target, 0.75f, 0.5f, 0.1f, 0.1f, nullptr, false);
    EXPECT_EQ(overlays[0]->material()->getVector("_Hollow").x, 0.25f);
    EXPECT_EQ(overlays[1]->material()->getVector("_Hollow").x, 0.75f);
    EXPECT_EQ(shared->getVector("_Hollow"), (Vector4{0.5f, 0.5f, 0, 0})) << "the asset's defaults";

    Image& image = *overlays[0]->gameObject().getComponent<Image>();
    // A weak pointer, so that the test does not itself keep the copy alive past the overlay's end.
    const std::weak_ptr<Material> copy = overlays[0]->material();
    EXPECT_EQ(image.material, copy.lock());
    // Only the component goes. The image stays and must not be left with the released copy.
    overlays[0]->destroy();
    step();
    EXPECT_TRUE(copy.expired()) << "released with the overlay";
    EXPECT_EQ(image.material, shared) << "the image draws with its own material again";

    // An image without a material of its own gets a hollow one.
    EXPECT_EQ(tutorial->material(), nullptr) << "made before the shaders were found";
    GameObject& plain = box("Plain", {375, 667}, {750, 1334}).gameObject();
    auto& made = plain.addComponent<UITutorial>();
    // The lines below use the material, so the test has to stop here if there is none.
    ASSERT_NE(made.material(), nullptr);
    EXPECT_EQ(made.material()->shader()->name(), "UI/Hollow");
    EXPECT_EQ(plain.getComponent<Image>()->material, made.material());
}

// The overlay darkens the screen everywhere but the hole, which shows the target beneath.
TEST_F(UITutorialTest, TheHoleIsDrawnOverTheTarget) {
    TAVRIN_OPEN_DEVICE_OR_SKIP(device);
    const test::AppShaders shaders;
    // The fixture's overlay would darken the picture a second time and hide the hole.
    overlayImage->gameObject().destroy();
    target->gameObject().getComponent<Image>()->color = {1, 0, 0, 1};
    Image& dark = *box("Dark", {375, 667}, {750, 1334}).gameObject().getComponent<Image>();
    dark.color = {0, 0, 0, 0.75f};
    auto& overlay = dark.gameObject().addComponent<UITutorial>();
    overlay.highlight(target, kHole.x, kHole.y, kHole.z, kHole.w, false);
    step();
    auto shot = captureScreen(world());
    const auto at = [&](Vector2 p) {
        // Rows of the captured image count from the top, while positions count from the bottom of
        // a screen 1334 pixels high: y 200 is row 1133.
        return test::pixelAt(*shot, static_cast<int>(p.x), 1333 - static_cast<int>(p.y));
    };
    EXPECT_TRUE(test::near(at(kTarget), {255, 0, 0, 255})) << test::describe(at(kTarget));
    // The point lies 100 pixels above the target's centre and so 50 beyond its edge. White under a
    // black of 0.75 alpha keeps a quarter of its brightness, 255 x 0.25, or about 64, which is
    // below the limit of 80.
    const Color32 beside = at(kTarget + Vector2{0, 100});  // the white beneath, darkened
    EXPECT_LT(beside.r, 80) << test::describe(beside);
}
