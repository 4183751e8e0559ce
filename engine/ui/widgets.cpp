/*
 * Draws and lays out the image, text, button and scrollbar widgets. An image turns its sprite and
 * rectangle into mesh quads, first fitting the sprite's shape when asked. Texts measure through
 * one shared metrics object that can be swapped, while drawing goes straight to the default font,
 * so swapped metrics change measured sizes but not the glyphs drawn. The fixed-width metrics wrap
 * lines themselves, decoding UTF-8 one code point at a time. The scrollbar shows its value and
 * size by moving its handle's anchors.
 */
#include "engine/ui/widgets.h"

#include <algorithm>
#include <utility>

#include "engine/log/log.h"

namespace tavrin {

// ---- Image ----

float Image::pixelsPerUnit() const {
    // The sprite's density relative to the canvas: 200 pixels per unit under a reference of 100
    // gives 2. Without a canvas or a sprite, 100 is used for its part; a reference of 0 or less
    // gives 1 instead of a division by zero.
    const float reference = [&] {
        Canvas* c = canvas();
        return c ? c->referencePixelsPerUnit() : 100.0f;
    }();
    const float own = sprite ? sprite->pixelsPerUnit : 100.0f;
    return reference > 0 ? own / reference : 1;
}

void Image::setNativeSize() {
    if (!sprite) return;
    RectTransform& r = rectTransform();
    const float ppu = pixelsPerUnit();
    // With both anchors at one point the size delta is the size itself, not an addition to the
    // anchored span. A sprite 100 pixels wide at a ratio of 2 becomes 50 units wide.
    r.setAnchorMax(r.anchorMin());
    r.setSizeDelta(ppu > 0 ? sprite->rect.size() / ppu : sprite->rect.size());
}

Rect Image::drawnRect() const {
    const RectTransform& transform = rectTransform();
    Rect r = transform.rect();
    // A sliced image fills the whole rect whatever its shape. Heights of 0 or less are turned away
    // because both ratios below divide by them.
    if (!preserveAspect || !sprite || type == Type::Sliced || sprite->rect.height <= 0 ||
        r.height <= 0)
        return r;
    const float spriteRatio = sprite->rect.width / sprite->rect.height;
    const float rectRatio = r.width / r.height;
    const Vector2 pivot = transform.pivot();
    // The sprite is wider in shape than the rect, so the width stays and the height shrinks:
    // 200x100 in a 100x100 rect gives height 50, and a pivot of 0.5 moves y by 25. The pivot
    // shares out the spare space.
    if (spriteRatio > rectRatio) {
        const float height = r.width / spriteRatio;
        r.y += (r.height - height) * pivot.y;
        r.height = height;
    } else {
        const float width = r.height * spriteRatio;
        r.x += (r.width - width) * pivot.x;
        r.width = width;
    }
    return r;
}

void Image::populateMesh(Mesh& mesh, Color32 color) const {
    if (!sprite) return Graphic::populateMesh(mesh, color);
    const Rect r = drawnRect();
    const Rect uv = sprite->uvRect();
    const Vector4& b = sprite->border;
    switch (type) {
        case Type::Sliced:
            // Without a border there is nothing to slice, so the image ends up as the plain quad
            // below.
            if (b.x > 0 || b.y > 0 || b.z > 0 || b.w > 0) {
                const float ppu = pixelsPerUnit();
                addSlicedQuad(mesh, *sprite, r, color, ppu > 0 ? 1 / ppu : 1, fillCenter);
                return;
            }
            break;
        case Type::Filled:
            addFilledQuad(
                mesh, r, uv, color,
                Fill{fillMethod, fillOrigin, std::clamp(fillAmount, 0.0f, 1.0f), fillClockwise});
            return;
        case Type::Simple:
            break;
    }
    mesh.addQuad(r, uv, color);
}

const Texture* Image::mainTexture() const {
    return sprite ? sprite->texture.get() : nullptr;
}

// ---- text ----

namespace {

// Built on first use and returned by reference, so that setCurrent can replace it. A reference got
// from current() may dangle after such a replacement.
std::shared_ptr<const TextMetrics>& metricsSlot() {
    static std::shared_ptr<const TextMetrics> metrics = std::make_shared<FontTextMetrics>();
    return metrics;
}

// One code point from UTF-8 at `i`, which moves past it; a malformed byte reads as U+FFFD.
char32_t decode(const std::string& s, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    int length = b0 < 0x80           ? 1
                 : (b0 >> 5) == 0x6  ? 2
                 : (b0 >> 4) == 0xE  ? 3
                 : (b0 >> 3) == 0x1E ? 4
                                     : 0;
    if (length == 0 || i + length > s.size()) {
        ++i;
        return 0xFFFD;
    }
    // The mask keeps the lead byte's payload bits, and each continuation byte adds six more: E4 BD
    // A0 gives 4, then 0x3D, then 0x20, together U+4F60.
    char32_t c = length == 1 ? b0 : b0 & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            // Only the lead byte is passed over, so the byte that broke the sequence is decoded
            // afresh as a possible start.
            ++i;
            return 0xFFFD;
        }
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    i += length;
    return c;
}

// Characters after which a line may break without a space (CJK scripts, full-width forms).
bool breaksFreely(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF);
}

}  // namespace

const TextMetrics& TextMetrics::current() {
    return *metricsSlot();
}

void TextMetrics::setCurrent(std::shared_ptr<const TextMetrics> metrics) {
    metricsSlot() = metrics ? std::move(metrics) : std::make_shared<FontTextMetrics>();
}

namespace {
// The default font, or nullptr (with one warning) when its file cannot be read.
std::shared_ptr<Font> defaultFontOrNull() {
    static bool warned = false;
    try {
        return Font::defaultFont();
    } catch (const RenderError& e) {
        // The flag limits only the log: each call asks for the font again, and measuring and
        // drawing share the one warning.
        if (!std::exchange(warned, true))
            log::message(log::Kind::Warning, std::string("texts have no font: ") + e.what());
        return nullptr;
    }
}
}  // namespace

Vector2 FontTextMetrics::measure(std::string_view text, const TextStyle& style,
                                 float maxWidth) const {
    const std::shared_ptr<Font> font = defaultFontOrNull();
    if (!font) return {};
    TextSettings settings;
    settings.fontSize = style.fontSize;
    settings.lineSpacing = style.lineSpacing;
    settings.wrap = maxWidth > 0;
    return font->measure(text, settings, maxWidth);
}

float FixedTextMetrics::advance(char32_t c, float fontSize) const {
    const auto it = widths.find(c);
    const float ems = it != widths.end() ? it->second : c < 0x80 ? narrow : wide;
    return ems * fontSize;
}

// Greedy wrapping: characters are added until one would overflow, then the line is cut at the last
// allowed break. At 5 units a character and a maximum of 22, "ab cd" reaches 25 at "d", so "ab" is
// finished and "c" moves down to start "cd".
std::vector<std::string> FixedTextMetrics::lines(std::string_view utf8, const TextStyle& style,
                                                 float maxWidth) const {
    const std::string text(utf8);
    std::vector<std::string> out;
    if (text.empty()) return out;
    std::string line;
    float lineWidth = 0;
    // Where the line may break last (a byte offset into `line`, 0 for none) and its width
    // up to there.
    std::size_t breakAt = 0;
    float widthAtBreak = 0;
    const auto finish = [&] {
        while (!line.empty() && line.back() == ' ') line.pop_back();  // no room for end spaces
        out.push_back(std::move(line));
        // A moved-from string has no specified content, so it is cleared before reuse. Resetting
        // breakAt also retires widthAtBreak, which is read only when breakAt is above 0.
        line.clear();
        lineWidth = 0;
        breakAt = 0;
    };
    const auto mayBreakHere = [&] {
        breakAt = line.size();
        widthAtBreak = lineWidth;
    };
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        const char32_t c = decode(text, i);
        if (c == '\n') {
            finish();
            continue;
        }
        const float width = advance(c, style.fontSize);
        // A space never starts a new line; it may run past the maximum, since finish() trims it
        // off.
        if (c != ' ') {
            // A break is allowed before such a character as well as after it, so it can move down
            // alone, leaving the text before it in place.
            if (breaksFreely(c)) mayBreakHere();
            if (maxWidth > 0 && !line.empty() && lineWidth + width > maxWidth) {
                if (breakAt > 0) {
                    // The part after the last break moves down.
                    std::string rest = line.substr(breakAt);
                    const float restWidth = lineWidth - widthAtBreak;
                    line.resize(breakAt);
                    finish();
                    line = std::move(rest);
                    lineWidth = restWidth;
                }
                // Checked again because the part moved down may itself leave too little room, or
                // there was no break at all. An empty line takes its character however wide, so
                // the loop cannot stall.
                if (!line.empty() && lineWidth + width > maxWidth) finish();  // a word too wide
            }
        }
        line.append(text, start, i - start);
        lineWidth += width;
        if (c == ' ' || breaksFreely(c)) mayBreakHere();
    }
    // The last line skips finish() and keeps its end spaces; a text ending in "\n" therefore
    // yields a final empty line.
    out.push_back(std::move(line));
    return out;
}

Vector2 FixedTextMetrics::measure(std::string_view text, const TextStyle& style,
                                  float maxWidth) const {
    const std::vector<std::string> all = lines(text, style, maxWidth);
    float widest = 0;
    for (const std::string& l : all) {
        float w = 0;
        for (std::size_t i = 0; i < l.size();) w += advance(decode(l, i), style.fontSize);
        widest = std::max(widest, w);
    }
    // Two lines at size 10, line height 1.2 and spacing 1 give a height of 24; empty text has no
    // lines and so no height.
    return {widest, static_cast<float>(all.size()) * line * style.fontSize * style.lineSpacing};
}

TextStyle Text::style() const {
    return {font, static_cast<float>(fontSize), lineSpacing};
}

float Text::preferredWidth() const {
    return TextMetrics::current().measure(text, style(), 0).x;
}

float Text::preferredHeight() const {
    // A width of 0 asks for unwrapped measuring, so a wrapping text in a rectangle without width
    // is measured unwrapped too.
    const float width = horizontalOverflow == Wrap::Wrap ? rectTransform().rect().width : 0;
    return TextMetrics::current().measure(text, style(), width).y;
}

void Text::draw(DrawList& list, const DrawState& state, const Matrix4x4& toWorld,
                Color color) const {
    if (text.empty()) return;
    const std::shared_ptr<Font> f = defaultFontOrNull();
    if (!f) return;
    TextSettings settings;
    settings.fontSize = static_cast<float>(fontSize);
    settings.color = color;
    settings.alignment = alignment;
    settings.wrap = horizontalOverflow == Wrap::Wrap;
    settings.lineSpacing = lineSpacing;
    // Rasterise at the scale the text is shown at, so that it stays sharp.
    const Vector3 axis = toWorld.multiplyVector({0, 1, 0});
    settings.pixelsPerUnit = std::max(1.0f, axis.magnitude());
    f->layout(text, rectTransform().rect(), settings).addTo(list, state, toWorld);
}

// ---- Button ----

bool Button::isInteractable() const {
    return interactable && CanvasGroup::interactableAt(transform());
}

void Button::onPointerClick(PointerEventData&) {
    if (!isActiveAndEnabled() || !isInteractable()) return;
    onClick.invoke();
}

// ---- Scrollbar ----

void Scrollbar::setValue(float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    // Compared after clamping, so pushing past an end that is already reached tells nobody.
    // Listeners run last and find the value stored and the handle moved.
    const bool changed = v != value;
    value = v;
    layoutHandle();
    if (changed) onValueChanged.invoke(value);
}

void Scrollbar::setValueWithoutNotify(float v) {
    value = std::clamp(v, 0.0f, 1.0f);
    layoutHandle();
}

void Scrollbar::setSize(float s) {
    size = std::clamp(s, 0.0f, 1.0f);
    layoutHandle();
}

void Scrollbar::layoutHandle() {
    RectTransform* handle = handleRect.get();
    if (!handle) return;
    const int axis =
        direction == Direction::LeftToRight || direction == Direction::RightToLeft ? 0 : 1;
    const bool reversed =
        direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    // The handle's free travel is 1 - size: value 0.5 with size 0.2 covers 0.4 to 0.6, and value 1
    // covers 0.8 to 1.
    float from = value * (1 - size), to = from + size;
    // Mirrors the span, so value 0 with size 0.2 covers 0.8 to 1. The pair is built from the old
    // numbers before either is overwritten.
    if (reversed) std::tie(from, to) = std::pair{1 - to, 1 - from};
    Vector2 min{0, 0}, max{1, 1};
    (axis == 0 ? min.x : min.y) = from;
    (axis == 0 ? max.x : max.y) = to;
    handle->setAnchorMin(min);
    handle->setAnchorMax(max);
}

}  // namespace tavrin
