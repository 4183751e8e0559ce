#pragma once
// Text through FreeType: fonts, glyph atlases built as characters are first used, and the
// layout of a text in a rectangle (size, colour, alignment, wrapping) with its measure.
//
// Units: the layout is in the rectangle's units (UI design pixels); font sizes are in the
// same units. Glyphs are rasterised at fontSize x pixelsPerUnit pixels, so that a text shown
// scaled up stays sharp.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/math.h"
#include "engine/render/draw.h"

namespace tavrin {

// Where a text sits in its rectangle (the engine's numbering).
enum class TextAnchor {
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8,
};

struct TextSettings {
    float fontSize = 14;
    Color color = Color::white();
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;  // break lines at the rectangle's width (between words, or anywhere
                       // between Chinese characters); lines are never cut off in height
    float lineSpacing = 1;
    float pixelsPerUnit = 1;
};

struct GlyphQuad {
    const Texture* texture;  // the atlas page holding the glyph
    Vertex corners[4];       // bottom-left, top-left, top-right, bottom-right
};

struct TextLayout {
    std::vector<GlyphQuad> glyphs;
    Vector2 size;  // the width of the widest line and the height of all lines
    int lines = 0;

    // Adds the glyphs, placed by `toWorld`, each with `state` and its own atlas page.
    void addTo(DrawList& list, DrawState state, const Matrix4x4& toWorld) const;
};

class Font {
public:
    // A font file (TrueType, OpenType, or one face of a collection). Throws RenderError when
    // the file is missing or not a font.
    static std::shared_ptr<Font> load(const std::filesystem::path& path, int face = 0);
    // WenQuanYi Micro Hei, the font of the game's Chinese and Latin texts, loaded once.
    static std::shared_ptr<Font> defaultFont();
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::string& familyName() const { return family_; }
    // Lays out `text` (UTF-8; "\n" breaks lines) in `rect` (origin bottom-left).
    TextLayout layout(std::string_view text, Rect rect, const TextSettings& settings);
    // The size the text takes: unwrapped when maxWidth <= 0 (its preferred width), else
    // wrapped at maxWidth (its preferred height at that width).
    Vector2 measure(std::string_view text, const TextSettings& settings, float maxWidth = 0);
    // The atlas pages of one rasterised size, for inspection: RGBA, white with the glyph
    // coverage in alpha.
    std::vector<std::shared_ptr<Texture>> pages(int pixelSize) const;

private:
    struct Face;
    struct Glyph;
    struct Atlas;
    struct Line;
    Font() = default;
    Atlas& atlas(int pixelSize);
    const Glyph& glyph(Atlas& atlas, char32_t c);
    std::vector<Line> breakLines(const std::u32string& text, Atlas& atlas, float scale,
                                 float maxWidth);
    std::unique_ptr<Face> face_;
    std::string family_;
    std::map<int, std::unique_ptr<Atlas>> atlases_;
};

}  // namespace tavrin
