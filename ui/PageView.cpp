/*
 * Turns drag events into camera moves and a smoothed finger velocity. check() gates the drag
 * handlers and looks the camera up again once it is gone; OnBegin opens a drag, onDrag sends
 * position differences and updates velocity_, and onEndDrag hands that over. update() bleeds
 * velocity_ off every frame, so a finger that rests before lifting leaves little glide. A patched
 * operation runs its patch in place of its own code.
 */
#include "ui/PageView.h"

#include <algorithm>

#include "engine/input/input.h"
#include "engine/scene/world.h"

using tavrin::PointerEventData;
using tavrin::Vector2;

PageView::PageView() {
    if (auto* p = kCtor.patch()) [[unlikely]]
        p->call(this);
}

void PageView::initHouse() {
    if (auto* p = kInitHouse.patch()) [[unlikely]]
        return p->call(this);
    house_ = findHouse ? findHouse() : nullptr;
}

bool PageView::check() {
    if (auto* p = kCheck.patch()) [[unlikely]]
        return p->call<bool>(this);
    if (!house_ || !house_->alive()) initHouse();
    const tavrin::input::Input* in = tavrin::input::Input::currentOrNull();
    return house_ && house_->alive() && in && in->touchCount() == 1;
}

void PageView::OnBegin(PointerEventData& eventData) {
    if (auto* p = kOnBegin.patch()) [[unlikely]]
        return p->call(this, eventData);
    // Relies on check() having just found a live camera; house_ is not tested here.
    house_->onBegin();
    follow(eventData);
    begin_ = true;
    velocity_ = {};
}

void PageView::follow(const PointerEventData& data) {
    mousePos_ = data.position;
    pointerId_ = data.pointerId;
}

void PageView::onBeginDrag(PointerEventData& data) {
    if (auto* p = kOnBeginDrag.patch()) [[unlikely]]
        return p->call(this, data);
    if (check()) OnBegin(data);
}

void PageView::onDrag(PointerEventData& data) {
    if (auto* p = kOnDrag.patch()) [[unlikely]]
        return p->call(this, data);
    if (!check()) {
        // Keeps up with the dragging finger, so that the drag goes on from here once it is
        // alone.
        if (begin_ && data.pointerId == pointerId_) mousePos_ = data.position;
        return;
    }
    if (!begin_) return OnBegin(data);
    if (data.pointerId != pointerId_) return follow(data);
    house_->move(data.position.x - mousePos_.x, data.position.y - mousePos_.y);
    mousePos_ = data.position;
    const float dt = world().time().deltaTime;
    // A frame without time has no speed to learn from.
    if (!(dt > 0)) return;
    // Moves part of the way to the finger's speed: at dt 0.02 the share is 0.2, so from rest a
    // finger at 500 pixels per second gives 100.
    velocity_ = velocity_ +
                (data.delta * (1 / dt) - velocity_) * std::clamp(dt * kVelocityGain, 0.0f, 1.0f);
}

void PageView::onEndDrag(PointerEventData& data) {
    if (auto* p = kOnEndDrag.patch()) [[unlikely]]
        return p->call(this, data);
    // When refused, begin_ stays set and the camera gets no release, so a finger still down can
    // carry the drag on.
    if (!check()) return;
    if (begin_) house_->onUp({-velocity_.x, -velocity_.y});
    begin_ = false;
}

void PageView::update() {
    if (auto* p = kUpdate.patch()) [[unlikely]]
        return p->call(this);
    velocity_ = velocity_ - velocity_ * kVelocityDecay;
}
