/*
 * Turns UTF-8 text into textured quads with FreeType. Layout and measuring take the same path: the
 * text is decoded to code points, the font size becomes a whole number of raster pixels, the atlas
 * of that size is fetched, and lines are broken by glyph advances. A glyph is rasterised on first
 * use into a page of its atlas and cached, so measuring can add glyphs too. The atlases share one
 * FreeType face, whose size is switched back when needed before a glyph is loaded. Line widths and
 * atlas metrics are in pixels; dividing by scale returns to layout units.
 */
#include "engine/render/text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/render/render.h"

namespace tavrin {

namespace {

constexpr int kPageSize = 1024;
constexpr const char* kDefaultFontPath = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// The static holds only a weak pointer, so FreeType closes with the last face that owns a share,
// and a later call starts it again.
std::shared_ptr<FT_LibraryRec_> freetype() {
    static std::weak_ptr<FT_LibraryRec_> shared;
    if (auto library = shared.lock()) return library;
    FT_Library raw = nullptr;
    if (FT_Init_FreeType(&raw)) throw RenderError("FreeType does not start");
    std::shared_ptr<FT_LibraryRec_> library(raw, [](FT_Library l) { FT_Done_FreeType(l); });
    shared = library;
    return library;
}

// Code points of UTF-8 text; a malformed sequence reads as U+FFFD.
std::u32string decodeUtf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        int length = byte < 0x80         ? 1
                     : (byte >> 5) == 6  ? 2
                     : (byte >> 4) == 14 ? 3
                     : (byte >> 3) == 30 ? 4
                                         : 0;
        // The lead byte gives its low bits, then each continuation byte adds six: E4 B8 AD starts
        // as 4, becomes 0x138 and ends as 0x4E2D.
        char32_t cp = length == 1   ? byte
                      : length == 2 ? byte & 0x1F
                      : length == 3 ? byte & 0x0F
                                    : byte & 0x07;
        bool valid = length > 0 && i + length <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next >> 6) == 2;
            cp = (cp << 6) | (next & 0x3F);
        }
        if (!valid) {
            out.push_back(0xFFFD);
            // Only one byte is skipped, so decoding resumes at the next byte that starts a valid
            // sequence: E4 B8 41 gives U+FFFD twice, then 'A'.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(length);
    }
    return out;
}

bool isWide(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF);
}

// Chinese punctuation that must not start a line, or not end one.
bool closes(char32_t c) {
    return std::u32string_view(U"，。！？、；：）」』》〉】”’…").find(c) !=
           std::u32string_view::npos;
}
bool opens(char32_t c) {
    return std::u32string_view(U"（「『《〈【“‘").find(c) != std::u32string_view::npos;
}

// Whether a line may end before k and the next one begin there. The space rules come first, so a
// break after a space is allowed even before closing punctuation. In 中，文 the break at 1 is refused
// because the comma closes, and the one at 2 is allowed.
bool canBreakBefore(const std::u32string& text, std::size_t k) {
    if (k == 0 || k >= text.size()) return false;
    const char32_t before = text[k - 1], at = text[k];
    if (at == U' ') return false;
    if (before == U' ') return true;
    if (closes(at) || opens(before)) return false;
    return isWide(at) || isWide(before);
}

}  // namespace

struct Font::Face {
    std::shared_ptr<FT_LibraryRec_> library;
    FT_Face face = nullptr;
    int pixelSize = 0;  // the size last set on the face
    // Runs before the library member is released, so the face is closed while FreeType is still
    // open.
    ~Face() {
        if (face) FT_Done_Face(face);
    }
};

struct Font::Glyph {
    int page = -1;                            // -1: nothing to draw (a space)
    int x = 0, y = 0, width = 0, height = 0;  // in the page, rows from the top
    int left = 0, top = 0;                    // bitmap offset from the pen, y up
    float advance = 0;                        // pixels
};

struct Font::Atlas {
    int pixelSize = 0;
    float ascender = 0, lineHeight = 0;  // pixels
    std::vector<std::shared_ptr<Texture>> pages;
    std::unordered_map<char32_t, Glyph> glyphs;
    int shelfX = 0, shelfY = 0, shelfHeight = 0;  // packing on the last page
};

struct Font::Line {
    std::size_t begin, end;  // code points, trailing spaces left out
    float width;             // pixels
};

Font::~Font() = default;

std::shared_ptr<Font> Font::load(const std::filesystem::path& path, int face) {
    std::shared_ptr<Font> font(new Font());
    font->face_ = std::make_unique<Face>();
    font->face_->library = freetype();
    if (FT_New_Face(font->face_->library.get(), path.c_str(), face, &font->face_->face)) {
        // Cleared so that ~Face does not close a face that never opened when the throw destroys
        // the font.
        font->face_->face = nullptr;
        throw RenderError("font " + path.string() + " does not open");
    }
    if (!FT_IS_SCALABLE(font->face_->face))
        throw RenderError("font " + path.string() + " is not scalable");
    font->family_ = font->face_->face->family_name ? font->face_->face->family_name : "";
    return font;
}

std::shared_ptr<Font> Font::defaultFont() {
    static std::shared_ptr<Font> font = load(kDefaultFontPath);
    return font;
}

Font::Atlas& Font::atlas(int pixelSize) {
    auto& slot = atlases_[pixelSize];
    if (slot) return *slot;
    slot = std::make_unique<Atlas>();
    slot->pixelSize = pixelSize;
    FT_Set_Pixel_Sizes(face_->face, 0, static_cast<FT_UInt>(pixelSize));
    face_->pixelSize = pixelSize;
    const FT_Size_Metrics& m = face_->face->size->metrics;
    slot->ascender = static_cast<float>(m.ascender) / 64;
    slot->lineHeight = static_cast<float>(m.height) / 64;
    return *slot;
}

// The returned reference survives later insertions, since an unordered_map does not move its
// elements when it grows. A failed load is cached too, with no page and no advance.
const Font::Glyph& Font::glyph(Atlas& atlas, char32_t c) {
    if (auto it = atlas.glyphs.find(c); it != atlas.glyphs.end()) return it->second;
    FT_Face face = face_->face;
    if (face_->pixelSize != atlas.pixelSize) {
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(atlas.pixelSize));
        face_->pixelSize = atlas.pixelSize;
    }
    Glyph g;
    // A character the font lacks shows as the font's missing-glyph shape.
    if (FT_Load_Char(face, c, FT_LOAD_RENDER) == 0) {
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        g.advance = static_cast<float>(slot->advance.x) / 64;
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = static_cast<int>(bitmap.width);
        g.height = static_cast<int>(bitmap.rows);
        // An empty bitmap, or one that cannot fit a page with its border, keeps page -1: it moves
        // the pen but draws nothing.
        if (g.width > 0 && g.height > 0 && g.width + 2 <= kPageSize && g.height + 2 <= kPageSize) {
            // Shelf packing with a pixel of space around each glyph.
            if (atlas.shelfX + g.width + 2 > kPageSize) {
                // The shelf is full, so the next one starts below its tallest glyph: at shelfX
                // 1010 a glyph 20 wide would reach 1032 of 1024.
                atlas.shelfX = 0;
                atlas.shelfY += atlas.shelfHeight;
                atlas.shelfHeight = 0;
            }
            if (atlas.pages.empty() || atlas.shelfY + g.height + 2 > kPageSize) {
                atlas.pages.push_back(Texture::fromPixels(
                    family_ + " " + std::to_string(atlas.pixelSize) + "px page " +
                        std::to_string(atlas.pages.size()),
                    kPageSize, kPageSize,
                    std::vector<std::uint8_t>(static_cast<std::size_t>(kPageSize) * kPageSize * 4,
                                              255)));
                auto& fresh = atlas.pages.back()->editPixels();
                // Colour stays white and only alpha is cleared, so that filtering at a glyph's
                // edge does not mix in a dark colour.
                for (std::size_t i = 3; i < fresh.size(); i += 4) fresh[i] = 0;
                atlas.shelfX = atlas.shelfY = atlas.shelfHeight = 0;
            }
            g.page = static_cast<int>(atlas.pages.size()) - 1;
            g.x = atlas.shelfX + 1;
            g.y = atlas.shelfY + 1;
            auto& pixels = atlas.pages.back()->editPixels();
            for (int row = 0; row < g.height; ++row)
                for (int col = 0; col < g.width; ++col) {
                    // A mono bitmap packs eight pixels to a byte, leftmost in the high bit: column
                    // 10 is byte 1 shifted right by 5. The bit becomes 0 or 255 to match grey
                    // coverage.
                    const std::uint8_t coverage =
                        bitmap.pixel_mode == FT_PIXEL_MODE_MONO
                            ? ((bitmap.buffer[row * bitmap.pitch + col / 8] >> (7 - col % 8)) & 1) *
                                  255
                            : bitmap.buffer[row * bitmap.pitch + col];
                    pixels[(static_cast<std::size_t>(g.y + row) * kPageSize + g.x + col) * 4 + 3] =
                        coverage;
                }
            atlas.shelfX += g.width + 2;
            atlas.shelfHeight = std::max(atlas.shelfHeight, g.height + 2);
        }
    }
    return atlas.glyphs.emplace(c, g).first->second;
}

// Splits at newlines, then fills lines up to the limit; a maxWidth of 0 or less turns wrapping
// off.
std::vector<Font::Line> Font::breakLines(const std::u32string& text, Atlas& atlas, float scale,
                                         float maxWidth) {
    std::vector<Line> lines;
    const float limit = maxWidth * scale;  // pixels
    std::size_t start = 0;
    // The test includes text.size(), so a text ending in a newline gets an empty last line.
    while (start <= text.size()) {
        std::size_t end = text.find(U'\n', start);
        if (end == std::u32string::npos) end = text.size();
        // One paragraph: greedy lines, broken at the last opportunity before the overflow.
        std::size_t lineStart = start, i = start;
        float x = 0;
        while (i < end) {
            const float advance = glyph(atlas, text[i]).advance;
            // The first character of a line is accepted whatever its width, so a very narrow limit
            // still makes progress. Spaces may run past the limit because they are trimmed later.
            if (maxWidth > 0 && i > lineStart && text[i] != U' ' && x + advance > limit) {
                // With advances of 10 and a limit of 45, the d of "ab cd" overflows at 50, cut
                // moves back from 4 to 3 and the line is "ab "; c and d are measured again on the
                // next line.
                std::size_t cut = i;
                while (cut > lineStart && !canBreakBefore(text, cut)) --cut;
                if (cut == lineStart) cut = i;
                lines.push_back({lineStart, cut, 0});
                lineStart = i = cut;  // never a space: lines do not start with one
                x = 0;
                continue;
            }
            x += advance;
            ++i;
        }
        lines.push_back({lineStart, end, 0});
        start = end + 1;
    }
    for (Line& line : lines) {
        while (line.end > line.begin && text[line.end - 1] == U' ') --line.end;
        // Summed after trimming, so that trailing spaces do not shift centred or right-aligned
        // text.
        line.width = 0;
        for (std::size_t i = line.begin; i < line.end; ++i)
            line.width += glyph(atlas, text[i]).advance;
    }
    return lines;
}

TextLayout Font::layout(std::string_view utf8, Rect rect, const TextSettings& settings) {
    TextLayout out;
    const std::u32string text = decodeUtf8(utf8);
    if (text.empty()) return out;
    const int pixelSize =
        std::max(1, static_cast<int>(std::lround(settings.fontSize * settings.pixelsPerUnit)));
    Atlas& a = atlas(pixelSize);
    // Uses the rounded size rather than pixelsPerUnit, so that glyph pixels convert back to
    // fontSize: 14 units at 1.3 round to 18 pixels, a scale of about 1.286. The lower bound avoids
    // dividing by zero.
    const float scale = static_cast<float>(pixelSize) / std::max(settings.fontSize, 1e-6f);
    const std::vector<Line> lines = breakLines(text, a, scale, settings.wrap ? rect.width : 0);
    const float lineHeight = a.lineHeight / scale * settings.lineSpacing;
    const float height = lineHeight * static_cast<float>(lines.size());
    // The enum counts across and then down: MiddleRight is 5, so column 2 and row 1.
    const int column = static_cast<int>(settings.alignment) % 3;
    const int row = static_cast<int>(settings.alignment) / 3;
    // Top edge of the text block, with y up: in a rectangle at y 0 of height 100, a block 40 high
    // has its top at 100, 70 or 40.
    const float top = row == 0   ? rect.y + rect.height
                      : row == 1 ? rect.y + (rect.height + height) / 2
                                 : rect.y + height;
    const Color32 color = Color32::from(settings.color);
    float widest = 0;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const Line& line = lines[n];
        const float width = line.width / scale;
        widest = std::max(widest, width);
        const float left = column == 0   ? rect.x
                           : column == 1 ? rect.x + (rect.width - width) / 2
                                         : rect.x + rect.width - width;
        // Pen positions on whole raster pixels keep the glyphs sharp.
        const float baseline = std::round((top - a.ascender / scale - lineHeight * n) * scale);
        float pen = std::round(left * scale);
        for (std::size_t i = line.begin; i < line.end; ++i) {
            const Glyph& g = glyph(a, text[i]);
            if (g.page >= 0) {
                const float x0 = (std::round(pen) + g.left) / scale;
                const float y1 = (baseline + g.top) / scale;
                const float x1 = x0 + g.width / scale, y0 = y1 - g.height / scale;
                const float u0 = static_cast<float>(g.x) / kPageSize;
                const float u1 = static_cast<float>(g.x + g.width) / kPageSize;
                // Atlas rows count from the top and v from the bottom, so v is flipped: a glyph at
                // row 256 has its top at v 0.75.
                const float v1 = 1 - static_cast<float>(g.y) / kPageSize;
                const float v0 = 1 - static_cast<float>(g.y + g.height) / kPageSize;
                // The quad has a bare page pointer; the font's atlas shares ownership of the page,
                // so keep the font while the layout is in use.
                out.glyphs.push_back({a.pages[static_cast<std::size_t>(g.page)].get(),
                                      {{{x0, y0, 0}, {u0, v0}, color},
                                       {{x0, y1, 0}, {u0, v1}, color},
                                       {{x1, y1, 0}, {u1, v1}, color},
                                       {{x1, y0, 0}, {u1, v0}, color}}});
            }
            pen += g.advance;
        }
    }
    out.size = {widest, height};
    out.lines = static_cast<int>(lines.size());
    return out;
}

// Repeats the size, scale and line breaking of layout; the two must change together, or a text
// would wrap differently from its measure.
Vector2 Font::measure(std::string_view utf8, const TextSettings& settings, float maxWidth) {
    const std::u32string text = decodeUtf8(utf8);
    if (text.empty()) return {0, 0};
    const int pixelSize =
        std::max(1, static_cast<int>(std::lround(settings.fontSize * settings.pixelsPerUnit)));
    Atlas& a = atlas(pixelSize);
    const float scale = static_cast<float>(pixelSize) / std::max(settings.fontSize, 1e-6f);
    const std::vector<Line> lines = breakLines(text, a, scale, maxWidth);
    float widest = 0;
    for (const Line& line : lines) widest = std::max(widest, line.width / scale);
    return {widest, a.lineHeight / scale * settings.lineSpacing * static_cast<float>(lines.size())};
}

std::vector<std::shared_ptr<Texture>> Font::pages(int pixelSize) const {
    auto it = atlases_.find(pixelSize);
    return it == atlases_.end() ? std::vector<std::shared_ptr<Texture>>{} : it->second->pages;
}

// state is a copy, so setting the page for each glyph leaves the caller's unchanged.
void TextLayout::addTo(DrawList& list, DrawState state, const Matrix4x4& toWorld) const {
    for (const GlyphQuad& glyph : glyphs) {
        Vertex corners[4];
        for (int i = 0; i < 4; ++i) {
            corners[i] = glyph.corners[i];
            corners[i].position = toWorld.multiplyPoint(corners[i].position);
        }
        state.texture = glyph.texture;
        list.addQuad(state, corners);
    }
}

}  // namespace tavrin
