/*
 * Covers the statistics overlay in three parts: when it samples frames and rewrites its label, how
 * figures become text, and whether each counter matches a world of known contents. While shown,
 * the overlay samples frame times over a window of one second, rewrites the label every half
 * second, and switches between one line and eight on a tap. Frames of 1/64 second keep the sums
 * exact, so the tests can name the very frame in which something changes. figures() reads the
 * counters at the time of the call, which lets tests check them without going through the label.
 */
#include "devtools/UIStat.h"

#include <gtest/gtest.h>

#include <string>

#include "devtools/DevtoolsTypes.h"
#include "engine/render/renderer.h"
#include "tests/assets/AssetsFixture.h"
#include "tests/engine/render/render_fixture.h"
#include "tests/engine/ui/ui_fixture.h"
#include "tests/lua/LuaHostFixture.h"

namespace {

using namespace tavrin;

// The overlay as the first scene has it: a rectangle in the top-left corner of the canvas,
// its label a child, shown (active) or hidden.
class UIStatTest : public test::UiTest {
protected:
    // Adds the overlay's type to the registry, where the check of its hook mask looks it up.
    UIStatTest() { registerDevtoolsTypes(registry); }

    UIStat& overlay(bool shown) {
        RectTransform& r = box("UIStat", {0, 1334}, {200, 60});
        // Kept inactive until the label is attached, since the overlay writes its text as soon as
        // it is shown.
        r.gameObject().setActive(false);
        // Anchors and pivot all sit at the top left, so a change of height moves only the lower
        // edge. The tap positions further down count on this.
        r.setAnchorMin({0, 1});
        r.setAnchorMax({0, 1});
        r.setPivot({0, 1});
        r.setAnchoredPosition({0, 0});
        GameObject& label = world().createUiObject("Label");
        label.transform().setParent(&r, false);
        auto& stat = r.gameObject().addComponent<UIStat>();
        stat.label = &label.addComponent<Text>();
        stat.label->raycastTarget = false;
        r.gameObject().setActive(shown);
        return stat;
    }
    // Counts line breaks plus one, so an empty text also counts as one line.
    static int lines(const std::string& text) {
        return 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    }
};

TEST_F(UIStatTest, FrameFiguresCoverTheFramesOfTheLastSecondInUnscaledTime) {
    struct Case {
        const char* name;
        float timeScale;
    };
    for (const Case c : {Case{"running", 1.0f}, Case{"paused by a time scale of 0", 0.0f}}) {
        SCOPED_TRACE(c.name);
        UIStat& stat = overlay(true);
        world().time().timeScale = c.timeScale;
        EXPECT_FALSE(stat.figures().fps) << "no frame sampled yet";

        // 64 frames of 1/64 second fill the window exactly, and each lasts 1000 / 64 = 15.625 ms.
        step(64, 1.0f / 64);
        StatFigures f = stat.figures();
        ASSERT_TRUE(f.fps && f.frameMsAverage && f.frameMsWorst);
        EXPECT_FLOAT_EQ(*f.fps, 64);
        EXPECT_FLOAT_EQ(*f.frameMsAverage, 15.625f);
        EXPECT_FLOAT_EQ(*f.frameMsWorst, 15.625f);

        // A quarter-second frame pushes the oldest 16 frames out of the second.
        step(1, 0.25f);
        // The long frame leaves 0.75 seconds for short ones, which is 48 of them. With the long
        // one that makes 49 frames in one second.
        f = stat.figures();
        EXPECT_FLOAT_EQ(*f.fps, 49);
        EXPECT_FLOAT_EQ(*f.frameMsAverage, 1000.0f / 49);
        EXPECT_FLOAT_EQ(*f.frameMsWorst, 250);

        // One slow frame longer than the window leaves only itself.
        step(1, 2.0f);
        // A single frame of two seconds gives 1 / 2 = 0.5 frames per second. The newest frame is
        // kept even though it exceeds the window.
        f = stat.figures();
        EXPECT_FLOAT_EQ(*f.fps, 0.5f);
        EXPECT_FLOAT_EQ(*f.frameMsWorst, 2000);
        // The next case builds its own overlay and starts with an empty window, so this one is
        // removed and the time scale put back.
        stat.gameObject().destroy();
        world().time().timeScale = 1;
    }
}

TEST_F(UIStatTest, TheLabelIsRewrittenEveryHalfSecondAndAtOnceWhenShown) {
    UIStat& stat = overlay(true);
    stat.full = true;
    stat.refresh();
    // The overlay and its label are already part of this number.
    const std::size_t before = world().liveObjectCount();
    EXPECT_NE(stat.label->text.find("objects " + std::to_string(before)), std::string::npos)
        << stat.label->text;

    world().createObject("Extra");
    const std::string expected = "objects " + std::to_string(before + 1);
    // Half a second is 32 frames of 1/64. Checking every frame also catches a rewrite that comes
    // too early.
    for (int frame = 1; frame <= 32; ++frame) {
        step(1, 1.0f / 64);
        const bool written = stat.label->text.find(expected) != std::string::npos;
        ASSERT_EQ(written, frame == 32) << "frame " << frame;
    }
}

TEST_F(UIStatTest, HiddenItHasNoPerFrameHookAndTouchesNothing) {
    // The mask belongs to the type, so it holds for a shown overlay as well: its sampling cannot
    // depend on a per-frame hook.
    EXPECT_EQ(registry.find("UIStat")->hookMask, 0) << "no update pass walks it";
    UIStat& stat = overlay(false);
    step(200, 1.0f / 64);
    EXPECT_EQ(stat.label->text, "") << "never written while hidden";
    EXPECT_FALSE(stat.figures().fps) << "no frame sampled while hidden";

    stat.gameObject().setActive(true);
    EXPECT_NE(stat.label->text, "") << "written as soon as it shows";
    step(4, 1.0f / 64);
    stat.gameObject().setActive(false);
    step(100, 1.0f / 64);
    stat.gameObject().setActive(true);
    step(2, 1.0f / 64);
    ASSERT_TRUE(stat.figures().fps);
    EXPECT_FLOAT_EQ(*stat.figures().fps, 64) << "frames of an earlier showing are forgotten";
}

TEST_F(UIStatTest, ATapCyclesCompactAndFullAndTheRectangleFitsTheLabel) {
    UIStat& stat = overlay(true);
    step();
    ASSERT_FALSE(stat.full);
    EXPECT_EQ(lines(stat.label->text), 1) << stat.label->text;
    const RectTransform& rect = *stat.gameObject().rectTransform();
    // The padding counts twice, once above and once below the text.
    EXPECT_FLOAT_EQ(rect.sizeDelta().y, stat.label->preferredHeight() + 2 * UIStat::kPadding);

    // The overlay starts compact, so the first tap must make it full. Ending on full matters for
    // the last check, as only the full text has the words "draw calls".
    for (const bool full : {true, false, true}) {
        SCOPED_TRACE(full ? "full" : "compact");
        // The rectangle hangs from the top-left corner: tap inside it.
        const Vector2 inside{20, 1334 - rect.sizeDelta().y / 2};
        // Press and release at the same point make one tap. The point is worked out anew each time
        // because the height differs between the two forms.
        press(inside);
        release(inside);
        EXPECT_EQ(stat.full, full);
        EXPECT_EQ(lines(stat.label->text), full ? 8 : 1) << stat.label->text;
        EXPECT_FLOAT_EQ(rect.sizeDelta().y, stat.label->preferredHeight() + 2 * UIStat::kPadding);
    }
    EXPECT_NE(stat.label->text.find("draw calls"), std::string::npos);
}

TEST(UIStatFormat, UnknownFiguresShowAsDashes) {
    // Objects, assets and requests are plain counts and show a number from the start. The other
    // figures may be unset, and those are the ones shown as dashes.
    StatFigures f;
    f.objects = 12;
    f.assets = 3;
    f.requests = 1;
    EXPECT_EQ(UIStat::format(f, false), "- fps  - ms  Lua -  mem -");
    EXPECT_EQ(UIStat::format(f, true),
              "frame - ms (worst -)\nfps -\nLua -\nresident -\ndraw calls -\nobjects 12\n"
              "assets 3\nrequests 1");
    // Each value is chosen to show its rounding: 59.6 becomes 60, 16.78 becomes 16.8 and 1536.4
    // becomes 1536. Three times 2^20 bytes read as 3.0 MB.
    f.fps = 59.6f;
    f.frameMsAverage = 16.78f;
    f.frameMsWorst = 33.3f;
    f.luaKilobytes = 1536.4;
    f.residentBytes = 3u << 20;
    f.drawCalls = 7;
    EXPECT_EQ(UIStat::format(f, false), "60 fps  16.8 ms  Lua 1536 KB  mem 3.0 MB");
    EXPECT_EQ(UIStat::format(f, true),
              "frame 16.8 ms (worst 33.3)\nfps 60\nLua 1536 KB\nresident 3.0 MB\ndraw calls 7\n"
              "objects 12\nassets 3\nrequests 1");
}

// The counters the overlay reads, against a world with known contents.
class UIStatCountersTest : public assetstest::AssetsTest {
protected:
    UIStat& stat() {
        // Created on first use and then reused, so a baseline read through stat() already includes
        // the overlay itself.
        if (!stat_) stat_ = &h.world().createUiObject("UIStat").addComponent<UIStat>();
        return *stat_;
    }
    UIStat* stat_ = nullptr;
};

TEST_F(UIStatCountersTest, ObjectsAssetsAndRequestsAreCounted) {
    const std::size_t before = stat().figures().objects;
    GameObject& a = h.world().createObject("A");
    GameObject& b = h.world().createObject("B");
    b.transform().setParent(&a.transform(), false);
    h.world().createObject("C");
    // The child B counts like any other object. Destroying A then takes B with it, which leaves
    // only C above the baseline.
    EXPECT_EQ(stat().figures().objects, before + 3);
    a.destroy();  // and its child, though their memory goes only at the frame's end
    EXPECT_EQ(stat().figures().objects, before + 1);

    EXPECT_EQ(stat().figures().assets, 0u);
    int delivered = 0;
    // One atlas and two preloaded objects make the three assets expected below, however many
    // frames their loading takes.
    resources().LoadAtlas("ui/icons", "star", [&](std::shared_ptr<Sprite>) { ++delivered; });
    resources().PreloadGameObject("Lamp", [&] { ++delivered; });
    resources().PreloadGameObject("Crate", [&] { ++delivered; });
    // The limit of 100 frames turns a load that never finishes into a failed check instead of an
    // endless loop.
    for (int frame = 0; frame < 100 && delivered < 3; ++frame) h.step();
    ASSERT_EQ(delivered, 3);
    EXPECT_EQ(stat().figures().assets, 3u);
    resources().ClearAll();
    EXPECT_EQ(stat().figures().assets, 0u) << "released entries are not held";

    EXPECT_FALSE(stat().figures().luaKilobytes) << "no Lua host in this world";
    EXPECT_EQ(stat().figures().requests, 0u);
    // No frame is stepped between these lines, so the request counts from the moment it is made
    // and stops counting as soon as it is aborted.
    auto request = http.get("http://127.0.0.1:9/never");
    EXPECT_EQ(stat().figures().requests, 1u);
    request->abort();
    EXPECT_EQ(stat().figures().requests, 0u);
}

TEST_F(UIStatCountersTest, DrawCallsAreThoseOfTheLastFrameDrawn) {
    test::AppShaders shaders;
    GameObject& cameraObject = h.world().createObject("Camera");
    cameraObject.transform().setPosition({0, 0, -10});
    auto& camera = cameraObject.addComponent<Camera>();
    camera.orthographic = true;
    camera.orthographicSize = 3;
    // Two textures: two draw calls however the sprites sort.
    auto first = test::spriteOf(test::solidTexture(4, 4, {}), 16);
    auto second = test::spriteOf(test::solidTexture(4, 4, {}), 16);
    // The first texture is used twice. Depending on the order the sprites end up in, that may cost
    // a third draw call, so the check below asks for at least two.
    for (const auto& sprite : {first, second, first}) {
        auto& renderer = h.world().createObject("Sprite").addComponent<SpriteRenderer>();
        renderer.sprite = sprite;
    }
    Renderer renderer(h.world());
    renderer.render();
    ASSERT_TRUE(stat().figures().drawCalls);
    EXPECT_EQ(*stat().figures().drawCalls, renderer.stats().drawCalls);
    EXPECT_GE(*stat().figures().drawCalls, 2);

    // Without an active camera the next render draws nothing. The figure must then be a known 0,
    // neither unset nor left over from the frame before.
    cameraObject.setActive(false);
    renderer.render();
    EXPECT_EQ(stat().figures().drawCalls, 0) << "the newest frame counts, not the busiest";
}

TEST(UIStatLua, LuaMemoryIsTheScriptsOwnCount) {
    luatest::LuaHost lua;
    auto& stat = lua.h.world().createUiObject("UIStat").addComponent<UIStat>();
    lua.host();
    // The table is a global, so its strings stay reachable and a garbage collection cannot free
    // them before the readings.
    lua.run("big = {} for i = 1, 20000 do big[i] = tostring(i) end");
    const auto counted = lua.run<double>("return collectgarbage('count')");
    ASSERT_TRUE(stat.figures().luaKilobytes);
    // The two readings are taken at different moments and the calls between them may allocate,
    // hence the margin of 16 KB.
    EXPECT_NEAR(*stat.figures().luaKilobytes, counted, 16);
    EXPECT_GT(*stat.figures().luaKilobytes, 500) << "twenty thousand strings";
}

}  // namespace
