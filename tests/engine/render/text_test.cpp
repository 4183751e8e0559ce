/*
 * Checks how text is measured, broken into lines, aligned and rasterised, and then how it looks
 * when drawn. The layout tests work on the glyph quads that a layout returns: corner positions
 * tell where a glyph went, and texture coordinates lead back to its cell in an atlas page. The
 * drawn test feeds layouts to the renderer through a draw source and compares the picture with a
 * golden image. Expected sizes rest on a Chinese character being one em wide, 20 units at the
 * fixture's font size.
 */
#include "engine/render/text.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/render/render.h"
#include "tests/engine/render/render_fixture.h"

namespace tavrin {
namespace {

// Starts inside out, so the first corner sets both ends. A layout without glyphs leaves it that
// way.
struct Box {
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
};

// Spans the glyph quads, which is not the same as the line's box from ascender to descender.
Box boundsOf(const TextLayout& layout) {
    Box b;
    for (const GlyphQuad& g : layout.glyphs)
        for (const Vertex& v : g.corners) {
            b.minX = std::min(b.minX, v.position.x);
            b.maxX = std::max(b.maxX, v.position.x);
            b.minY = std::min(b.minY, v.position.y);
            b.maxY = std::max(b.maxY, v.position.y);
        }
    return b;
}

// The coverage of a glyph's cell in its atlas page.
std::vector<std::uint8_t> coverageOf(const GlyphQuad& glyph) {
    auto& page = const_cast<Texture&>(*glyph.texture);
    // Texture coordinates mark the edges of the cell as fractions of the page; adding 0.5 before
    // the cast rounds to the nearest texel. Corner 0 is the lower left and corner 2 the upper
    // right.
    const int x0 = static_cast<int>(glyph.corners[0].uv.x * page.width() + 0.5f);
    const int x1 = static_cast<int>(glyph.corners[2].uv.x * page.width() + 0.5f);
    // Texture coordinates run upwards and pixel rows downwards, so the first row comes from the
    // upper corner. On a page 256 high, an upper v of 0.75 gives row 64.
    const int y0 = static_cast<int>((1 - glyph.corners[2].uv.y) * page.height() + 0.5f);
    const int y1 = static_cast<int>((1 - glyph.corners[0].uv.y) * page.height() + 0.5f);
    std::vector<std::uint8_t> out;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) out.push_back(test::pixelAt(page, x, y).a);
    return out;
}

class TextTest : public ::testing::Test {
protected:
    std::shared_ptr<Font> font_ = Font::defaultFont();
    // Built anew for each test, so a test may change it freely.
    TextSettings settings_ = [] {
        TextSettings s;
        s.fontSize = 20;
        return s;
    }();
    // The height of one line at the current settings; the tests below count lines with it.
    float lineHeight() { return font_->measure("x", settings_).y; }
};

TEST_F(TextTest, ChineseCharactersHaveTheirOwnShapesNotTheMissingGlyphBox) {
    // A character without a glyph still takes a quad, hence three glyphs. Its shape is the one the
    // two real characters must differ from.
    const TextLayout layout = font_->layout("欢迎\U0010FFFD", {0, 0, 200, 50}, settings_);
    ASSERT_EQ(layout.glyphs.size(), 3u);
    const auto welcome = coverageOf(layout.glyphs[0]);
    const auto come = coverageOf(layout.glyphs[1]);
    const auto missing = coverageOf(layout.glyphs[2]);  // a character no font has
    EXPECT_GT(std::count_if(welcome.begin(), welcome.end(), [](auto a) { return a > 128; }), 20);
    EXPECT_NE(welcome, come);
    EXPECT_NE(welcome, missing);
    EXPECT_NE(come, missing);
    EXPECT_EQ(font_->familyName(), "WenQuanYi Micro Hei");
}

TEST_F(TextTest, MeasuresPreferredWidthUnwrappedAndHeightWrapped) {
    const float line = lineHeight();
    EXPECT_GT(line, 20);
    EXPECT_LT(line, 30);
    struct Case {
        const char* name;
        const char* text;
        float maxWidth;
        float width;  // within a pixel
        int lines;
    };
    // A width of 0 means no wrapping. At 50, two characters fit (40) and a third does not (60), so
    // six make three lines. In the comma case the second character moves down with its comma: 1, 2
    // and 2 characters. A trailing break adds an empty line to the height, while empty text has no
    // line at all.
    const Case cases[] = {
        {"four Chinese characters, one em each", "欢迎光临", 0, 80, 1},
        {"wrapped between any two characters", "欢迎光临民宿", 50, 40, 3},
        {"a comma stays with the character before it", "你好，世界", 50, 40, 3},
        {"line breaks", "欢迎\n光临民宿", 0, 80, 2},
        {"a trailing line break", "欢迎\n", 0, 40, 2},
        {"empty", "", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vector2 size = font_->measure(c.text, settings_, c.maxWidth);
        EXPECT_NEAR(size.x, c.width, 1);
        EXPECT_NEAR(size.y, line * c.lines, 0.01f);
    }
    // Latin text breaks between words; the space at the break takes no room.
    const float hello = font_->measure("hello", settings_).x;
    const float world = font_->measure("world", settings_).x;
    const float helloWorld = font_->measure("hello world", settings_).x;
    // The 2 extra units hold the longer word but not both, so the text breaks at the space.
    const Vector2 wrapped = font_->measure("hello world", settings_, std::max(hello, world) + 2);
    EXPECT_NEAR(wrapped.y, 2 * line, 0.01f);
    EXPECT_NEAR(wrapped.x, std::max(hello, world), 0.01f);
    EXPECT_GT(helloWorld, hello + world);
    // A word longer than the width breaks inside it rather than overflowing.
    EXPECT_NEAR(font_->measure("abcdefghij", settings_, hello / 2).y, 4 * line, 2 * line);
    // Broken UTF-8 is read as replacement characters, not a crash.
    EXPECT_GT(font_->measure("a\xff\xfe b", settings_).x, 0);
}

TEST_F(TextTest, PunctuationIsNotCarriedAlone) {
    const TextLayout layout = font_->layout("你好，世界", {0, 0, 50, 100}, settings_);
    ASSERT_EQ(layout.glyphs.size(), 5u);
    ASSERT_EQ(layout.lines, 3);
    auto lineOf = [&](std::size_t glyph) {
        return static_cast<int>((100 - layout.glyphs[glyph].corners[1].position.y) / lineHeight());
    };
    // "你" / "好，" / "世界": the comma does not start a line.
    EXPECT_EQ(lineOf(0), 0);
    EXPECT_EQ(lineOf(1), 1);
    EXPECT_EQ(lineOf(2), 1);
    EXPECT_EQ(lineOf(3), 2);
    EXPECT_EQ(lineOf(4), 2);
}

TEST_F(TextTest, AlignsInItsRectangle) {
    const float line = lineHeight();
    // Spans x from 10 to 210 and y from 20 to 120, with its middle at (110, 70).
    const Rect rect{10, 20, 200, 100};
    struct Case {
        TextAnchor anchor;
        int column, row;  // 0 left/top, 1 centre, 2 right/bottom
    };
    const Case cases[] = {{TextAnchor::UpperLeft, 0, 0},   {TextAnchor::UpperCenter, 1, 0},
                          {TextAnchor::MiddleRight, 2, 1}, {TextAnchor::MiddleCenter, 1, 1},
                          {TextAnchor::LowerLeft, 0, 2},   {TextAnchor::LowerRight, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.anchor));
        settings_.alignment = c.anchor;
        const TextLayout layout = font_->layout("民宿", rect, settings_);
        const Box b = boundsOf(layout);
        // Left edge, middle or right edge on the rectangle's; the line's box (ascender to
        // descender) at its top, middle or bottom.
        const float x[] = {b.minX, (b.minX + b.maxX) / 2, b.maxX};
        const float wantX[] = {10, 110, 210};
        EXPECT_NEAR(x[c.column], wantX[c.column], 3);
        const float y[] = {b.maxY, (b.minY + b.maxY) / 2, b.minY};
        // Glyph quads need not fill the line's box, so their top may lie up to half a line below
        // 120 and their bottom up to half a line above 20: a quarter either side of these values.
        const float wantY[] = {120 - line / 4, 70, 20 + line / 4};
        EXPECT_NEAR(y[c.row], wantY[c.row], line / 4);
    }
}

// Twice the pixels per unit takes the glyph from a 20 * 2 = 40-pixel atlas while its quad keeps
// its size in units. The cell then has about four times the texels; asking for more than three
// leaves room for rounding.
TEST_F(TextTest, RasterisesAtTheScaleItIsShownAt) {
    settings_.pixelsPerUnit = 2;
    const TextLayout sharp = font_->layout("宿", {0, 0, 100, 50}, settings_);
    settings_.pixelsPerUnit = 1;
    const TextLayout plain = font_->layout("宿", {0, 0, 100, 50}, settings_);
    ASSERT_EQ(sharp.glyphs.size(), 1u);
    const Box a = boundsOf(sharp), b = boundsOf(plain);
    EXPECT_NEAR(a.maxX - a.minX, b.maxX - b.minX, 1);  // the same size in units
    EXPECT_FALSE(font_->pages(40).empty());            // from a 40-pixel atlas
    EXPECT_GT(coverageOf(sharp.glyphs[0]).size(), 3 * coverageOf(plain.glyphs[0]).size());
}

TEST(Font, RefusesFilesThatAreNoFont) {
    test::TempDir dir;
    test::writeFile(dir / "not-a-font.ttf", "hello");
    // A file with the wrong contents and a file that does not exist end in the same kind of error.
    EXPECT_THROW(Font::load(dir / "not-a-font.ttf"), RenderError);
    EXPECT_THROW(Font::load(dir / "missing.ttf"), RenderError);
}

// ---- drawn ----

// Lays out texts in screen pixels and shows them through the camera.
struct TextSource : DrawSource {
    struct Entry {
        std::string text;
        Rect rect;
        TextSettings settings;
    };
    std::vector<Entry> entries;
    void collect(const Camera& camera, DrawList& list) override {
        // Pixels of the 96-pixel view to world units (16 to the unit, origin in the middle).
        const float unit = 1.0f / 16;
        // Anchors the text's origin at the lower left of the view, 10 units in front of the
        // camera. That is (-3, -3) in the world, so pixel (48, 48) lands on -3 + 48 / 16 = 0.
        const Matrix4x4 toWorld = Matrix4x4::trs(camera.screenToWorldPoint({0, 0, 10}),
                                                 Quaternion::identity(), {unit, unit, 1});
        for (const Entry& e : entries)
            Font::defaultFont()->layout(e.text, e.rect, e.settings).addTo(list, {}, toWorld);
    }
};

using TextDrawingTest = test::DrawingTest;

TEST_F(TextDrawingTest, ChineseAndLatinText) {
    makeCamera({0.15f, 0.2f, 0.3f, 1});
    TextSource source;
    TextSettings title;
    title.fontSize = 16;
    title.alignment = TextAnchor::MiddleCenter;
    title.color = {1, 0.9f, 0.5f, 1};
    // Six characters of 16 pixels need 96, more than the 80 available, so the title wraps. Its
    // rectangle starts at y = 36, above the other text's, which ends at 34.
    source.entries.push_back({"欢迎光临民宿", {8, 36, 80, 52}, title});
    TextSettings small;
    small.fontSize = 12;
    small.alignment = TextAnchor::LowerRight;
    source.entries.push_back({"Welcome!", {4, 4, 88, 30}, small});
    addDrawSource(harness_.world(), source);
    auto image = draw();
    removeDrawSource(source);
    EXPECT_EQ(renderer_.stats().drawCalls, 2);  // one atlas page for each size
    test::expectMatchesGolden(*image, "text_chinese");
}

}  // namespace
}  // namespace tavrin
