/*
 * Lets a scroll list nested in another drag handler pass on drags that run across its own
 * direction. onBeginDrag() picks the direction, and the later drag, end and scroll events ask
 * handsOver() whether they go to m_Parent or to the base ScrollRect.
 */
#include "ui/CustomScrollRect.h"

#include <cmath>

#include "engine/scene/transform.h"

using tavrin::PointerEventData;
using tavrin::PointerEventType;

tavrin::Transform* CustomScrollRect::findHandler() const {
    // The search starts at the parent because this object handles drags itself and would be found
    // first.
    tavrin::Transform* parent = transform().parent();
    if (!parent) return nullptr;
    tavrin::GameObject* handler = eventHandler(parent->gameObject(), PointerEventType::Drag);
    return handler ? &handler->transform() : nullptr;
}

void CustomScrollRect::start() {
    tavrin::startTask(*this, bindParent());
}

tavrin::Task CustomScrollRect::bindParent() {
    // Until the next frame m_Parent is not yet looked up, and a drag begun without one stays with
    // this list.
    co_await tavrin::nextFrame();
    m_Parent = findHandler();
    m_Direction = horizontal ? Direction::Horizontal : Direction::Vertical;
}

void CustomScrollRect::onEnable() {
    ScrollRect::onEnable();
    inertia = false;
}

void CustomScrollRect::onBeginDrag(PointerEventData& data) {
    inertia = true;
    if (m_Parent) {
        // A movement of (3, -5) is vertical, so a horizontal list hands it over; a tie counts as
        // vertical.
        m_BeginDragDirection = std::fabs(data.delta.x) > std::fabs(data.delta.y)
                                   ? Direction::Horizontal
                                   : Direction::Vertical;
        if (m_BeginDragDirection != m_Direction) {
            execute(m_Parent->gameObject(), PointerEventType::BeginDrag, data);
            return;
        }
    }
    ScrollRect::onBeginDrag(data);
}

void CustomScrollRect::onDrag(PointerEventData& data) {
    if (handsOver()) {
        execute(m_Parent->gameObject(), PointerEventType::Drag, data);
        return;
    }
    ScrollRect::onDrag(data);
}

void CustomScrollRect::onEndDrag(PointerEventData& data) {
    if (handsOver()) {
        execute(m_Parent->gameObject(), PointerEventType::EndDrag, data);
        return;
    }
    ScrollRect::onEndDrag(data);
}

void CustomScrollRect::onScroll(PointerEventData& data) {
    if (handsOver()) {
        execute(m_Parent->gameObject(), PointerEventType::Scroll, data);
        return;
    }
    ScrollRect::onScroll(data);
}

void CustomScrollRect::dropNonFiniteVelocity() {
    tavrin::Vector2 v = velocity();
    if (!std::isfinite(v.x)) v.x = 0;
    if (!std::isfinite(v.y)) v.y = 0;
    setVelocity(v);
}

void CustomScrollRect::lateUpdate() {
    // Cleaned before the base update so that it starts from finite numbers, and again after it so
    // that nothing non-finite is carried into the next frame.
    dropNonFiniteVelocity();
    ScrollRect::lateUpdate();
    dropNonFiniteVelocity();
}
