#pragma once
// The standard widgets: image, text, button, scrollbar and scroll view.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/render.h"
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

// Widths and heights of text: the renderer's fonts plug in here; tests use FixedTextMetrics.
class TextMetrics {
public:
    virtual ~TextMetrics() = default;
    // How far the pen moves after `c`, in pixels at that font size.
    virtual float advance(const std::string& font, int fontSize, char32_t c) const = 0;
    // The distance between two lines' baselines at that size, before line spacing.
    virtual float lineHeight(const std::string& font, int fontSize) const = 0;

    static const TextMetrics& current();
    // The metrics texts measure with; nullptr restores the fixed metrics.
    static void setCurrent(std::shared_ptr<const TextMetrics> metrics);
};

// Every character `narrow` (ASCII) or `wide` (others) ems wide, unless listed in `widths`;
// lines `line` ems high.
class FixedTextMetrics final : public TextMetrics {
public:
    float narrow = 0.5f, wide = 1.0f, line = 1.2f;
    std::unordered_map<char32_t, float> widths;  // ems

    float advance(const std::string& font, int fontSize, char32_t c) const override;
    float lineHeight(const std::string& font, int fontSize) const override;
};

class Text : public Graphic {
public:
    enum class Wrap { Wrap = 0, Overflow = 1 };  // horizontal overflow

    std::string text;
    std::string font;
    int fontSize = 14;
    float lineSpacing = 1;
    int alignment = 0;  // 0..8: upper left, centre, right, middle ..., lower ...
    Wrap horizontalOverflow = Wrap::Wrap;

    // The width of the longest line when nothing wraps.
    float preferredWidth() const;
    // The height of all lines, wrapped at the rectangle's width unless overflow is set.
    float preferredHeight() const;
    // The lines after wrapping at `width` (negative: no wrapping), at spaces and between CJK
    // characters; a word wider than the line is broken where it overflows.
    std::vector<std::string> lines(float width) const;

    // Glyphs are drawn by the renderer's font backend; without one a text draws nothing.
    void populateMesh(Mesh&, Color32) const override {}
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
