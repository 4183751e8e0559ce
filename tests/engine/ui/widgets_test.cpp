/*
 * Checks how texts are measured, how images shape their sprites, and that measured and drawn text
 * agree. Most of it works on the fixed metrics that the fixture installs, so expected sizes are
 * plain arithmetic, and image shapes are read from the mesh without drawing anything. The last
 * test switches to the fonts' own metrics, renders a frame and compares its pixels with the
 * measured size.
 */
#include "engine/ui/widgets.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/render/renderer.h"
#include "engine/render/text.h"
#include "tests/engine/render/render_fixture.h"
#include "tests/engine/ui/ui_fixture.h"

using namespace tavrin;
using Lines = std::vector<std::string>;

namespace {

class WidgetsTest : public test::UiTest {
protected:
    Text& text(const std::string& content, int fontSize, float width) {
        RectTransform& r = box("Text", {375, 667}, {width, 100});
        // box() gives every object an image; here the text takes its place.
        r.gameObject().getComponent<Image>()->destroy();
        auto& t = r.gameObject().addComponent<Text>();
        t.text = content;
        t.fontSize = fontSize;
        return t;
    }
    Image& image(std::shared_ptr<Sprite> sprite, Vector2 size) {
        RectTransform& r = box("Image", {375, 667}, size);
        auto& i = *r.gameObject().getComponent<Image>();
        i.sprite = std::move(sprite);
        return i;
    }
    static std::shared_ptr<Sprite> sprite(float w, float h, float ppu = 100) {
        auto s = std::make_shared<Sprite>();
        s->rect = {0, 0, w, h};
        s->pixelsPerUnit = ppu;
        return s;
    }
    // The extent of a mesh in local units.
    static Rect extent(const Mesh& m) {
        // Starting inside out lets the first vertex set all four sides. An empty mesh would give a
        // negative size, so emptiness is tested on the indices instead.
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (const Vertex& v : m.vertices) {
            x0 = std::min(x0, v.position.x), y0 = std::min(y0, v.position.y);
            x1 = std::max(x1, v.position.x), y1 = std::max(y1, v.position.y);
        }
        return {x0, y0, x1 - x0, y1 - y0};
    }
};

}  // namespace

TEST_F(WidgetsTest, FixedMetricsWrapAtSpacesBetweenCjkCharactersAndInsideLongWords) {
    // Font size 10 with the fixed metrics: ASCII 5 pixels, CJK 10, lines 12 high.
    struct Case {
        const char* name;
        const char* content;
        float width;
        Lines expected;
    };
    // In the first case "aaa bbb" takes 35 of the 40 pixels and the whole text would take 55, so
    // it breaks at the second space, which ends up in neither line.
    const Case cases[] = {
        {"at the last space", "aaa bbb ccc", 40, {"aaa bbb", "ccc"}},
        {"an exact fit stays on one line", "aaaa", 20, {"aaaa"}},
        {"a word wider than the line breaks where it overflows",
         "abcdefghij",
         20,
         {"abcd", "efgh", "ij"}},
        {"between CJK characters", "你好世界", 25, {"你好", "世界"}},
        {"before CJK after Latin", "hi 你好", 20, {"hi", "你好"}},
        {"newlines always break", "ab\ncd", 100, {"ab", "cd"}},
        {"no wrapping without a width", "aaa bbb ccc", 0, {"aaa bbb ccc"}},
        {"nothing", "", 10, {}},
    };
    const FixedTextMetrics metrics;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(metrics.lines(c.content, TextStyle{"", 10, 1}, c.width), c.expected);
    }
}

TEST_F(WidgetsTest, PreferredSizesFollowTheMetricsTheWrapAndTheSpacing) {
    Text& t = text("aaa bbb ccc", 10, 40);
    EXPECT_FLOAT_EQ(t.preferredWidth(), 55);
    EXPECT_FLOAT_EQ(t.preferredHeight(), 24) << "two lines of 12 at the rect's width";
    t.lineSpacing = 1.5f;
    EXPECT_FLOAT_EQ(t.preferredHeight(), 36);
    // Without wrapping the text is one line again: 12 * 1.5 = 18.
    t.horizontalOverflow = Text::Wrap::Overflow;
    EXPECT_FLOAT_EQ(t.preferredHeight(), 18);

    // A backend's own metrics: an underscore 10 pixels wide, other glyphs 9.5.
    auto metrics = std::make_shared<FixedTextMetrics>();
    // Widths are shares of the font size: 0.95 * 10 is 9.5 pixels a glyph, and an entry in widths
    // overrides that for its character.
    metrics->narrow = 0.95f;
    metrics->widths['_'] = 1;
    TextMetrics::setCurrent(metrics);
    t.text = "__________";
    EXPECT_FLOAT_EQ(t.preferredWidth(), 100);
    t.text = "abcdefghij";
    EXPECT_FLOAT_EQ(t.preferredWidth(), 95);
    TextMetrics::setCurrent(std::make_shared<FixedTextMetrics>());
    // The text has not changed since it read 95, so a width remembered across the swap of metrics
    // would show here.
    EXPECT_FLOAT_EQ(t.preferredWidth(), 50) << "back to the plain fixed metrics";
}

TEST_F(WidgetsTest, ImageSizesAndShapesItsSprite) {
    Image& i = image(sprite(64, 32), {100, 100});
    i.setNativeSize();
    EXPECT_EQ(i.rectTransform().sizeDelta(), (Vector2{64, 32}));
    i.sprite = sprite(64, 32, 200);  // twice the canvas's pixels per unit: half the size
    i.setNativeSize();
    EXPECT_EQ(i.rectTransform().sizeDelta(), (Vector2{32, 16}));

    i.rectTransform().setSizeDelta({100, 100});
    i.sprite = sprite(64, 32);
    Mesh m;
    i.populateMesh(m, {});
    EXPECT_EQ(extent(m), (Rect{-50, -50, 100, 100})) << "stretched over the rect";
    i.preserveAspect = true;
    // Cleared before each call, so that vertices of the previous shape cannot count towards the
    // next one.
    m.clear();
    i.populateMesh(m, {});
    EXPECT_EQ(extent(m), (Rect{-50, -25, 100, 50})) << "2:1 fitted, centred on the pivot";

    i.preserveAspect = false;
    i.type = Image::Type::Filled;
    i.fillMethod = Fill::Method::Horizontal;
    i.fillAmount = 0.25f;
    m.clear();
    i.populateMesh(m, {});
    EXPECT_EQ(extent(m), (Rect{-50, -50, 25, 100}));
    i.fillAmount = 0;
    m.clear();
    i.populateMesh(m, {});
    EXPECT_TRUE(m.indices.empty());

    i.type = Image::Type::Sliced;
    // The fill amount is still 0 here and does not affect a sliced image. Borders on all sides cut
    // it into 3 x 3 quads of two triangles, six indices each; without the centre eight remain.
    i.sprite->border = {8, 8, 8, 8};
    m.clear();
    i.populateMesh(m, {});
    EXPECT_EQ(m.indices.size(), 9u * 6) << "nine quads";
    i.fillCenter = false;
    m.clear();
    i.populateMesh(m, {});
    EXPECT_EQ(m.indices.size(), 8u * 6);
}

// The renderer's fonts measure texts as they are drawn: drawn glyphs stay inside the
// measured size.
TEST_F(WidgetsTest, FontMetricsMeasureWhatTheRendererDraws) {
    TAVRIN_OPEN_DEVICE_OR_SKIP(device);
    const test::AppShaders shaders;
    try {
        // Asked for early, so that a missing default font skips the test instead of failing it.
        Font::defaultFont();
    } catch (const RenderError& e) {
        GTEST_SKIP() << e.what();
    }
    TextMetrics::setCurrent(nullptr);  // the fonts' own
    Screen::setSize(200, 100);
    // With the scaler off a canvas unit is a screen pixel, so measured sizes compare directly with
    // pixel positions.
    canvas->gameObject().getComponent<CanvasScaler>()->setEnabled(false);
    Text& t = text("H H", 40, 200);
    t.color = {0, 0, 0, 1};
    t.rectTransform().setAnchoredPosition({100, 50});
    t.rectTransform().setSizeDelta({200, 100});
    const float wide = t.preferredWidth();
    t.text = "H";
    EXPECT_LT(t.preferredWidth(), wide / 2);
    t.text = "H H";
    const float oneLine = t.preferredHeight();
    // One pixel too narrow for the line forces a break at the space.
    t.rectTransform().setSizeDelta({t.preferredWidth() - 1, 100});
    EXPECT_FLOAT_EQ(t.preferredHeight(), 2 * oneLine) << "wrapped onto two lines";

    t.rectTransform().setSizeDelta({200, 100});
    // Puts the text in the screen's bottom-left corner, so its measured box runs from (0, 0) to
    // (wide, oneLine).
    t.alignment = TextAnchor::LowerLeft;
    step();
    auto shot = captureScreen(world());
    int inked = 0, outside = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            // y counts up from the bottom while the image's rows count down from the top, hence 99
            // - y. Mostly transparent pixels are background.
            if (test::pixelAt(*shot, x, 99 - y).a < 128) continue;
            const Color32 c = test::pixelAt(*shot, x, 99 - y);
            if (c.r > 64) continue;  // not ink
            ++inked;
            if (x > wide + 1 || y > oneLine + 1) ++outside;
        }
    // Guards the next check: a blank picture would have nothing outside either.
    EXPECT_GT(inked, 50);
    EXPECT_EQ(outside, 0);
}
