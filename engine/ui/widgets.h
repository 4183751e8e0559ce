#pragma once
// The standard widgets: image, text, button, scrollbar and scroll view.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/render/render.h"
#include "engine/render/text.h"
#include "engine/ui/callback_list.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"

namespace tavrin {

// Shows a sprite: stretched, nine-sliced or partly filled.
class Image : public Graphic {
public:
    enum class Type { Simple = 0, Sliced = 1, Filled = 3 };

    std::shared_ptr<Sprite> sprite;
    Type type = Type::Simple;
    bool preserveAspect = false;  // Simple and Filled: fit the sprite's shape into the rect
    bool fillCenter = true;       // Sliced
    Fill::Method fillMethod = Fill::Method::Radial360;
    int fillOrigin = 0;
    bool fillClockwise = true;

    float fillAmount = 1;  // 0..1 of a Filled image shown (clamped when drawn)
    // Sizes the rectangle to the sprite's pixels (scaled by the canvas's reference pixels
    // per unit); nothing without a sprite.
    void setNativeSize();

    void populateMesh(Mesh& mesh, Color32 color) const override;
    const Texture* mainTexture() const override;

private:
    Rect drawnRect() const;
    float pixelsPerUnit() const;
};

// How a text is measured.
struct TextStyle {
    std::string font;  // empty: the default font
    float fontSize = 14;
    float lineSpacing = 1;
};

// The size a text takes: the renderer's fonts (FontTextMetrics, the default) or fixed
// widths for tests (FixedTextMetrics).
class TextMetrics {
public:
    virtual ~TextMetrics() = default;
    // Unwrapped when maxWidth <= 0 (the widest line, "\n" breaking lines), else wrapped at
    // maxWidth; the height is the lines' count times the line height times the spacing.
    virtual Vector2 measure(std::string_view text, const TextStyle& style,
                            float maxWidth) const = 0;

    static const TextMetrics& current();
    // The metrics texts measure with; nullptr restores the fonts' own.
    static void setCurrent(std::shared_ptr<const TextMetrics> metrics);
};

// The glyph metrics of the renderer's fonts, wrapped as the renderer wraps what it draws.
// Without the font file it measures nothing (zero), with one warning.
class FontTextMetrics final : public TextMetrics {
public:
    Vector2 measure(std::string_view text, const TextStyle& style, float maxWidth) const override;
};

// Every character `narrow` (ASCII) or `wide` (others) ems wide, unless listed in `widths`;
// lines `line` ems high. Lines break at spaces and between CJK characters; a word wider than
// the line breaks where it overflows.
class FixedTextMetrics final : public TextMetrics {
public:
    float narrow = 0.5f, wide = 1.0f, line = 1.2f;
    std::unordered_map<char32_t, float> widths;  // ems

    Vector2 measure(std::string_view text, const TextStyle& style, float maxWidth) const override;
    std::vector<std::string> lines(std::string_view text, const TextStyle& style,
                                   float maxWidth) const;
    float advance(char32_t c, float fontSize) const;
};

class Text : public Graphic {
public:
    enum class Wrap { Wrap = 0, Overflow = 1 };  // horizontal overflow

    std::string text;
    std::string font;  // the default font whatever the name, for now
    int fontSize = 14;
    float lineSpacing = 1;
    TextAnchor alignment = TextAnchor::UpperLeft;
    Wrap horizontalOverflow = Wrap::Wrap;

    TextStyle style() const;
    // The width of the longest line when nothing wraps.
    float preferredWidth() const;
    // The height of all lines, wrapped at the rectangle's width unless overflow is set.
    float preferredHeight() const;

    // Glyphs from the font's atlas pages, placed in the rectangle.
    void draw(DrawList& list, const DrawState& state, const Matrix4x4& toWorld,
              Color color) const override;
};

// Calls its listeners when clicked while interactable.
class Button : public Component, public PointerClickHandler {
public:
    bool interactable = true;
    VoidCallbacks onClick;

    // Interactable, and so are the canvas groups above it.
    bool isInteractable() const;
    void onPointerClick(PointerEventData& data) override;
};

// A bar whose handle shows a value 0..1 and a size 0..1 along one direction.
class Scrollbar : public Component {
public:
    enum class Direction { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

    Handle<RectTransform> handleRect;
    Direction direction = Direction::LeftToRight;
    CallbackList<float> onValueChanged;

    float value = 0;    // 0..1
    float size = 0.2f;  // 0..1 of the bar the handle covers

    // Clamps to 0..1, moves the handle and tells the listeners when the value changed.
    void setValue(float v);
    // The same without telling anyone (the scroll view's own updates).
    void setValueWithoutNotify(float v);
    void setSize(float s);
    // Places the handle for the value and size.
    void layoutHandle();
    void onEnable() override { layoutHandle(); }
};

// A view over content that is dragged, flung and scrolled, with elastic or clamped edges.
class ScrollRect : public Component,
                   public InitializePotentialDragHandler,
                   public BeginDragHandler,
                   public DragHandler,
                   public EndDragHandler,
                   public ScrollHandler {
public:
    enum class MovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };

    Handle<RectTransform> content;
    Handle<RectTransform> viewport;  // none: the scroll view's own rectangle
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;  // seconds the elastic return takes, about
    bool inertia = true;
    float decelerationRate = 0.135f;  // of the speed left after one second
    float scrollSensitivity = 1;
    Handle<Scrollbar> horizontalScrollbar;
    Handle<Scrollbar> verticalScrollbar;
    Vector2Callbacks onValueChanged;  // with the normalized position

    Vector2 velocity() const { return velocity_; }
    void setVelocity(Vector2 v) { velocity_ = v; }
    void stopMovement() { velocity_ = {}; }
    bool dragging() const { return dragging_; }

    // 0..1 along each axis: 0 shows the content's left (bottom) end, 1 its right (top) end.
    Vector2 normalizedPosition();
    void setNormalizedPosition(Vector2 position);
    float horizontalNormalizedPosition() { return normalizedPosition().x; }
    void setHorizontalNormalizedPosition(float value) { setNormalized(0, value); }
    float verticalNormalizedPosition() { return normalizedPosition().y; }
    void setVerticalNormalizedPosition(float value) { setNormalized(1, value); }

    void onInitializePotentialDrag(PointerEventData& data) override;
    void onBeginDrag(PointerEventData& data) override;
    void onDrag(PointerEventData& data) override;
    void onEndDrag(PointerEventData& data) override;
    void onScroll(PointerEventData& data) override;
    void lateUpdate() override;
    void onEnable() override;
    void onDisable() override;

private:
    struct Bounds {
        Vector2 min, max;
        Vector2 size() const { return max - min; }
        friend bool operator==(const Bounds&, const Bounds&) = default;
    };
    RectTransform& viewRect();
    void updateBounds();
    Vector2 calculateOffset(Vector2 delta) const;
    void setContentAnchoredPosition(Vector2 position);
    void setNormalized(int axis, float value);
    void updateScrollbars(Vector2 offset);
    bool localCursor(const PointerEventData& data, Vector2& local);
    void hookScrollbars(bool hook);

    Bounds viewBounds_, contentBounds_, prevViewBounds_, prevContentBounds_;
    Vector2 velocity_;
    Vector2 pointerStartLocal_, contentStartPosition_, prevPosition_;
    bool dragging_ = false;
    bool scrolling_ = false;
    bool hasPrev_ = false;
    std::uint64_t horizontalHook_ = 0, verticalHook_ = 0;
};

}  // namespace tavrin
