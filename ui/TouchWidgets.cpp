/*
 * Turns pointer events into callback lists or, for MarketButton, into a repeated game event.
 * TouchHandler routes release and exit through one path guarded by a pressed flag, while
 * DownUpHandler and UIClick forward without state. MarketButton's pointer events just set a timer
 * that update() advances, and its events share one static payload.
 */
#include "ui/TouchWidgets.h"

#include <cmath>

#include "app/GameConst.h"
#include "core/EventManager.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"

using tavrin::PointerEventData;

// ---- TouchHandler ----

TouchHandler* TouchHandler::get(tavrin::GameObject& o) {
    if (auto* existing = o.getComponent<TouchHandler>()) return existing;
    return &o.addComponent<TouchHandler>();
}

void TouchHandler::clear() {
    onDown.removeAllListeners();
    onMove.removeAllListeners();
    onUp.removeAllListeners();
}

void TouchHandler::onPointerDown(PointerEventData& data) {
    pressed_ = true;
    onDown.invoke(data.position);
}

void TouchHandler::onPointerUp(PointerEventData& data) {
    // Stops a release whose press was not seen here, or one that an exit has already reported.
    if (!pressed_) return;
    pressed_ = false;
    onUp.invoke(data.position);
}

// Leaving the rectangle is a release; the release that follows then calls nothing.
void TouchHandler::onPointerExit(PointerEventData& data) {
    onPointerUp(data);
}

void TouchHandler::onDrag(PointerEventData& data) {
    // Not gated by pressed_, so a drag that goes on after the pointer left still reports moves
    // after onUp.
    onMove.invoke(data.position);
}

void TouchHandler::onPointerClick(PointerEventData&) {
    onClick.invoke();
}

// ---- DownUpHandler ----

void DownUpHandler::onPointerDown(PointerEventData& data) {
    onDown.invoke(data.position);
}

void DownUpHandler::onPointerUp(PointerEventData& data) {
    onUp.invoke(data.position);
}

// ---- UIClick ----

UIClick::UIClick() {
    if (auto* p = kCtor.patch()) [[unlikely]]
        p->call(this);
}

void UIClick::onPointerClick(PointerEventData& data) {
    if (auto* p = kOnPointerClick.patch()) [[unlikely]]
        return p->call(this, data);
    onClick.invoke();
}

// ---- StrictButton ----

void StrictButton::onPointerClick(PointerEventData& data) {
    const tavrin::Vector2 moved = data.position - data.pressPosition;
    // The limit is inclusive and measured in a straight line: a release 3 px across and 4 px down
    // from the press is 5 px away.
    if (std::sqrt(moved.x * moved.x + moved.y * moved.y) <= GameConst::ButtonDistance)
        onClick.invoke();
}

// ---- MarketButton ----

MarketPressData MarketButton::payload_;

void MarketButton::onPointerDown(PointerEventData&) {
    // Counting starts at 0, so the first event comes kRepeat after the press and a shorter tap
    // sends none.
    timer_ = 0;
}

void MarketButton::onPointerUp(PointerEventData&) {
    timer_ = -1;
}

void MarketButton::onPointerExit(PointerEventData&) {
    timer_ = -1;
}

void MarketButton::onDisable() {
    timer_ = -1;
}

void MarketButton::update() {
    if (timer_ < 0) return;
    timer_ += world().time().deltaTime;
    if (timer_ < kRepeat) return;
    // The excess over kRepeat is dropped, so a frame sends at most one event: with frames of 0.03
    // s the timer passes 0.1 at 0.12, and events come every 0.12 s.
    timer_ = 0;
    state = isAdd ? 1.0f : -1.0f;
    const tavrin::Transform* parent = transform().parent();
    payload_.id = parent ? static_cast<std::int32_t>(parent->gameObject().instanceId()) : 0;
    payload_.data = state;
    EventManager::sendEvent(GameEvent::MarketPressChange, &payload_);
}
