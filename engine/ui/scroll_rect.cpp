/*
 * Scrolls a content rectangle against a view rectangle by drag, wheel, scrollbar and leftover
 * speed. updateBounds() measures both in the view's local space, and calculateOffset() tells from
 * that how far an edge stands open, which the drag, wheel and frame steps use to clamp or spring
 * back. lateUpdate() settles the motion, measures the fling speed and passes changes to scrollbars
 * and listeners. The bounds are a cache, to be refreshed after either rectangle changes and before
 * they are used.
 */
#include <algorithm>
#include <cmath>

#include "engine/base/smoothing.h"
#include "engine/scene/world.h"
#include "engine/ui/widgets.h"

namespace tavrin {
namespace {

float& at(Vector2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}
float at(const Vector2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}

// How far content dragged `overStretching` past an edge shows: less and less the further.
float rubberDelta(float overStretching, float viewSize) {
    if (viewSize <= 0) return 0;
    const float sign = overStretching < 0 ? -1.0f : 1.0f;
    // Rises towards viewSize without reaching it: 100 units past the edge of a 200-unit view give
    // (1 - 1 / 1.275) * 200, about 43. An empty view would divide by zero.
    return (1 - 1 / (std::fabs(overStretching) * 0.55f / viewSize + 1)) * viewSize * sign;
}

}  // namespace

RectTransform& ScrollRect::viewRect() {
    RectTransform* v = viewport.get();
    return v ? *v : *gameObject().rectTransform();
}

void ScrollRect::updateBounds() {
    RectTransform& view = viewRect();
    const Rect vr = view.rect();
    viewBounds_ = {{vr.x, vr.y}, {vr.x + vr.width, vr.y + vr.height}};
    RectTransform* c = content.get();
    if (!c) {
        contentBounds_ = {};
        return;
    }
    // The content's corners in the view's space.
    const Rect cr = c->rect();
    const Matrix4x4 toView = view.worldToLocalMatrix() * c->localToWorldMatrix();
    // All four corners are needed, because rotated content can have its extremes at any of them.
    Vector2 min{1e30f, 1e30f}, max{-1e30f, -1e30f};
    for (const Vector3 corner :
         {Vector3{cr.x, cr.y, 0}, Vector3{cr.x + cr.width, cr.y, 0},
          Vector3{cr.x, cr.y + cr.height, 0}, Vector3{cr.x + cr.width, cr.y + cr.height, 0}}) {
        const Vector3 p = toView.multiplyPoint(corner);
        min = {std::min(min.x, p.x), std::min(min.y, p.y)};
        max = {std::max(max.x, p.x), std::max(max.y, p.y)};
    }
    // Content smaller than the view counts as the view's size, placed by its pivot, so
    // that it rests where its pivot puts it instead of at an edge.
    Vector2 size = max - min, centre = (min + max) * 0.5f;
    const Vector2 excess = viewBounds_.size() - size;
    const Vector2 pivot = c->pivot();
    for (int axis = 0; axis < 2; ++axis)
        if (at(excess, axis) > 0) {
            // Example: a view from 0 to 100 and content from 60 to 100 with pivot 1. The centre 80
            // moves by 60 * 0.5 to 50 and the size becomes 100, so the bounds equal the view.
            at(centre, axis) -= at(excess, axis) * (at(pivot, axis) - 0.5f);
            at(size, axis) = at(viewBounds_.size(), axis);
        }
    contentBounds_ = {centre - size * 0.5f, centre + size * 0.5f};
}

// Returns the shift that would close the edge left open once the content has moved by delta, or
// zero. With a view from 0 to 100 and content from 20 to 220 that is -20 horizontally.
Vector2 ScrollRect::calculateOffset(Vector2 delta) const {
    Vector2 offset;
    if (movementType == MovementType::Unrestricted) return offset;
    Vector2 min = contentBounds_.min, max = contentBounds_.max;
    if (horizontal) {
        min.x += delta.x;
        max.x += delta.x;
        const float maxOffset = viewBounds_.max.x - max.x, minOffset = viewBounds_.min.x - min.x;
        // The margin ignores rounding errors. updateBounds() makes the content at least as large
        // as the view, so only one edge can be open at a time.
        if (minOffset < -0.001f)
            offset.x = minOffset;
        else if (maxOffset > 0.001f)
            offset.x = maxOffset;
    }
    if (vertical) {
        min.y += delta.y;
        max.y += delta.y;
        const float maxOffset = viewBounds_.max.y - max.y, minOffset = viewBounds_.min.y - min.y;
        if (maxOffset > 0.001f)
            offset.y = maxOffset;
        else if (minOffset < -0.001f)
            offset.y = minOffset;
    }
    return offset;
}

void ScrollRect::setContentAnchoredPosition(Vector2 position) {
    RectTransform* c = content.get();
    if (!c) return;
    const Vector2 current = c->anchoredPosition();
    if (!horizontal) position.x = current.x;
    if (!vertical) position.y = current.y;
    if (position == current) return;
    c->setAnchoredPosition(position);
    updateBounds();
}

// Measured in the view's space, which stays still while the content moves, and with the camera of
// the press, so points of one drag can be compared.
bool ScrollRect::localCursor(const PointerEventData& data, Vector2& local) {
    return screenPointToLocal(viewRect(), data.position, data.pressEventCamera(), local);
}

void ScrollRect::onInitializePotentialDrag(PointerEventData&) {
    velocity_ = {};
}

void ScrollRect::onBeginDrag(PointerEventData& data) {
    if (!isActiveAndEnabled() || !content) return;
    updateBounds();
    if (!localCursor(data, pointerStartLocal_)) return;
    contentStartPosition_ = content->anchoredPosition();
    dragging_ = true;
}

void ScrollRect::onDrag(PointerEventData& data) {
    if (!dragging_ || !isActiveAndEnabled() || !content) return;
    Vector2 cursor;
    if (!localCursor(data, cursor)) return;
    updateBounds();
    // Worked out from the drag's start rather than added up per event, so after an overshoot the
    // content meets the finger again.
    Vector2 position = contentStartPosition_ + (cursor - pointerStartLocal_);
    // Past an edge the content follows the finger less and less (elastic) or not at all.
    const Vector2 offset = calculateOffset(position - content->anchoredPosition());
    // This puts the content at the edge; the elastic case then gives part of the overshoot back.
    // With an offset of -100 and a 200-unit view, rubberDelta() is about -43, so 43 units stay
    // open.
    position = position + offset;
    if (movementType == MovementType::Elastic)
        for (int axis = 0; axis < 2; ++axis)
            if (at(offset, axis) != 0)
                at(position, axis) -= rubberDelta(at(offset, axis), at(viewBounds_.size(), axis));
    setContentAnchoredPosition(position);
}

void ScrollRect::onEndDrag(PointerEventData&) {
    dragging_ = false;
}

void ScrollRect::onScroll(PointerEventData& data) {
    if (!isActiveAndEnabled() || !content) return;
    updateBounds();
    Vector2 delta = data.scrollDelta;
    delta.y = -delta.y;  // the wheel turned down moves the content up
    if (vertical && !horizontal) {
        // With one free axis the stronger wheel direction drives it, so a vertical wheel also
        // scrolls a horizontal list: (0, -2) becomes a delta of (2, 0).
        if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
        delta.x = 0;
    }
    if (horizontal && !vertical) {
        if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
        delta.y = 0;
    }
    Vector2 position = content->anchoredPosition() + delta * scrollSensitivity;
    if (movementType == MovementType::Clamped)
        position = position + calculateOffset(position - content->anchoredPosition());
    setContentAnchoredPosition(position);
    scrolling_ = true;
}

void ScrollRect::lateUpdate() {
    RectTransform* c = content.get();
    if (!c) return;
    updateBounds();
    const float dt = world().time().unscaledDeltaTime;
    const Vector2 offset = calculateOffset({});
    if (!dragging_ && (offset != Vector2{} || velocity_ != Vector2{}) && dt > 0) {
        Vector2 position = c->anchoredPosition();
        for (int axis = 0; axis < 2; ++axis) {
            float& speed = at(velocity_, axis);
            if (movementType == MovementType::Elastic && at(offset, axis) != 0) {
                // Back inside, critically damped.
                const float smoothTime = scrolling_ ? elasticity * 3 : elasticity;
                at(position, axis) =
                    smoothDamp(at(position, axis), at(position, axis) + at(offset, axis), speed,
                               smoothTime, dt);
                if (std::fabs(speed) < 1) speed = 0;
            } else if (inertia) {
                // decelerationRate is the share of speed left after one second, whatever the frame
                // rate: at 0.25, two steps of half a second each halve it.
                speed *= std::pow(decelerationRate, dt);
                if (std::fabs(speed) < 1) speed = 0;
                at(position, axis) += speed * dt;
            } else {
                speed = 0;
            }
        }
        if (movementType == MovementType::Clamped)
            position = position + calculateOffset(position - c->anchoredPosition());
        setContentAnchoredPosition(position);
    }
    if (dragging_ && inertia && dt > 0) {
        // The fling speed: the drag's own speed, smoothed over about a tenth of a second.
        const Vector2 current = (c->anchoredPosition() - prevPosition_) / dt;
        // At dt 0.02 this closes a fifth of the gap. A finger held still gives a current speed of
        // zero, so the fling fades before the release.
        velocity_ = velocity_ + (current - velocity_) * std::min(1.0f, dt * 10);
    }
    if (!hasPrev_ || viewBounds_ != prevViewBounds_ || contentBounds_ != prevContentBounds_ ||
        c->anchoredPosition() != prevPosition_) {
        updateScrollbars(offset);
        // The first pass after enabling sets the scrollbars but tells no listener, as there is no
        // earlier state to compare with.
        if (hasPrev_) onValueChanged.invoke(normalizedPosition());
        prevViewBounds_ = viewBounds_;
        prevContentBounds_ = contentBounds_;
        prevPosition_ = c->anchoredPosition();
        hasPrev_ = true;
    }
    scrolling_ = false;
}

Vector2 ScrollRect::normalizedPosition() {
    updateBounds();
    Vector2 out;
    for (int axis = 0; axis < 2; ++axis) {
        // hidden is the length that does not fit, shown the part of it below the view's lower
        // edge. View 0 to 100 and content -150 to 150 give 150 / 200 = 0.75; an overshoot gives
        // values outside 0 to 1.
        const float hidden = at(contentBounds_.size(), axis) - at(viewBounds_.size(), axis);
        const float shown = at(viewBounds_.min, axis) - at(contentBounds_.min, axis);
        if (hidden <= 0.001f)
            at(out, axis) = shown > 0.001f ? 1.0f : 0.0f;
        else
            at(out, axis) = shown / hidden;
    }
    return out;
}

void ScrollRect::setNormalizedPosition(Vector2 position) {
    setNormalized(0, position.x);
    setNormalized(1, position.y);
}

// Reverses normalizedPosition(): for 0.75 with 200 hidden and the view starting at 0, the
// content's lower edge must reach -150, and the anchored position shifts by the distance still
// missing.
void ScrollRect::setNormalized(int axis, float value) {
    RectTransform* c = content.get();
    if (!c) return;
    updateBounds();
    const float hidden = at(contentBounds_.size(), axis) - at(viewBounds_.size(), axis);
    const float targetMin = at(viewBounds_.min, axis) - value * hidden;
    Vector2 anchored = c->anchoredPosition();
    const float moved = at(anchored, axis) + targetMin - at(contentBounds_.min, axis);
    if (std::fabs(at(anchored, axis) - moved) <= 0.01f) return;
    at(anchored, axis) = moved;
    c->setAnchoredPosition(anchored);
    // Otherwise a running fling would carry the content away from the requested place.
    at(velocity_, axis) = 0;
    updateBounds();
}

void ScrollRect::updateScrollbars(Vector2 offset) {
    const Vector2 normalized = normalizedPosition();
    for (int axis = 0; axis < 2; ++axis) {
        Scrollbar* bar = (axis == 0 ? horizontalScrollbar : verticalScrollbar).get();
        if (!bar) continue;
        const float contentSize = at(contentBounds_.size(), axis);
        // The handle covers the visible share and shrinks while an edge stands open: view 100 and
        // content 300 give 0.33, and with 40 open, 60 / 300 = 0.2.
        bar->setSize(contentSize > 0
                         ? std::clamp((at(viewBounds_.size(), axis) - std::fabs(at(offset, axis))) /
                                          contentSize,
                                      0.0f, 1.0f)
                         : 1);
        // A notification would come back through the hook into setNormalized(), which can stop the
        // fling.
        bar->setValueWithoutNotify(at(normalized, axis));
    }
}

void ScrollRect::hookScrollbars(bool hook) {
    for (int axis = 0; axis < 2; ++axis) {
        Scrollbar* bar = (axis == 0 ? horizontalScrollbar : verticalScrollbar).get();
        // An id of 0 means not hooked, which keeps repeated calls from adding a second listener.
        // It is also reset when the scrollbar is gone.
        std::uint64_t& id = axis == 0 ? horizontalHook_ : verticalHook_;
        if (!bar) {
            id = 0;
            continue;
        }
        if (hook && id == 0) {
            // Moving a scrollbar moves the content.
            id = bar->onValueChanged.addListener([self = Handle<ScrollRect>(this), axis](float v) {
                if (ScrollRect* s = self.get()) s->setNormalized(axis, v);
            });
        } else if (!hook && id != 0) {
            bar->onValueChanged.removeListener(id);
            id = 0;
        }
    }
}

void ScrollRect::onEnable() {
    hookScrollbars(true);
    hasPrev_ = false;
}

void ScrollRect::onDisable() {
    hookScrollbars(false);
    // A drag or fling cut off here does not resume on enabling.
    dragging_ = false;
    velocity_ = {};
}

}  // namespace tavrin
