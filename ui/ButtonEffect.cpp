/*
 * Turns pointer events into script callbacks and a short press effect. A press calls show(), which
 * records the resting scale or position once and tweens away from it; release or leaving the
 * element calls recover(), which tweens back to the recorded value. The scale effect animates
 * curNodeScale_ and copies it to the transform on each update, while the move effect tweens the
 * anchored position directly.
 */
#include "ui/ButtonEffect.h"

#include "engine/scene/transform.h"

using tavrin::PointerEventData;
namespace tween = tavrin::tween;

ButtonEffect* ButtonEffect::get(tavrin::GameObject& o) {
    if (auto* existing = o.getComponent<ButtonEffect>()) return existing;
    return &o.addComponent<ButtonEffect>();
}

void ButtonEffect::show() {
    if (scales()) {
        if (!scaleCaptured_) {
            originScale_ = transform().localScale();
            curNodeScale_ = originScale_.x;
            scaleCaptured_ = true;
        }
        // The target is derived from the resting scale, not the current one, so quick presses
        // don't add up: 0.9 times a resting 1.2 is always 1.08.
        scaleTo(targetScale * originScale_.x);
        return;
    }
    tavrin::RectTransform* rect = gameObject().rectTransform();
    if (!rect) return;
    if (!posCaptured_) {
        const tavrin::Vector2 p = rect->anchoredPosition();
        originPos_ = {p.x, p.y, 0};
        posCaptured_ = true;
    }
    const float offset = effectType == EffectTypeName::下移 ? -kNudge : kNudge;
    moveTo(originPos_.y + offset, tavrin::Ease::OutBack);
}

void ButtonEffect::recover() {
    if (scales()) {
        // Without an earlier show() in this mode there is no resting value to return to.
        if (scaleCaptured_) scaleTo(originScale_.x);
        return;
    }
    if (posCaptured_) moveTo(originPos_.y, tavrin::Ease::InBack);
}

void ButtonEffect::scaleTo(float scale) {
    if (tween::Tween* previous = tween_.get()) previous->kill();
    tween::Tween& t = tween::to<float>([this] { return curNodeScale_; },
                                       [this](float v) { curNodeScale_ = v; }, scale, kDuration);
    t.setLink(*this).onUpdate([this] { updateTween(); });
    const tavrin::Handle<tween::Tween> self(&t);
    t.onComplete([this, self] {
        if (tween_ == self) tween_.reset();
    });
    tween_ = self;
}

void ButtonEffect::moveTo(float y, tavrin::Ease ease) {
    if (tween::Tween* previous = moveTween_.get()) previous->kill();
    moveTween_ = &tween::anchorPosYTo(*gameObject().rectTransform(), y, kDuration).setEase(ease, 1);
}

void ButtonEffect::updateTween() {
    transform().setLocalScale({curNodeScale_, curNodeScale_, curNodeScale_});
}

void ButtonEffect::clear() {
    tween::killTweensOf(transform());
}

void ButtonEffect::onPointerDown(PointerEventData& data) {
    onDown.invoke(data.position);
    show();
    isDown_ = true;
}

void ButtonEffect::onPointerUp(PointerEventData& data) {
    // Leaving the element has already released the press, so a later pointer-up must not invoke
    // onUp a second time.
    if (!isDown_) return;
    isDown_ = false;
    onUp.invoke(data.position);
    recover();
}

void ButtonEffect::onPointerExit(PointerEventData& data) {
    if (!isDown_) return;
    onUp.invoke(data.position);
    recover();
    isDown_ = false;
}

void ButtonEffect::onPointerClick(PointerEventData& data) {
    onClick.invoke(data.position);
}

void ButtonEffect::onDestroy() {
    clear();
    // The scale tween runs on curNodeScale_ rather than on the transform, so clear() doesn't reach
    // it and it is killed by its handle.
    if (tween::Tween* t = tween_.get()) t->kill();
}
