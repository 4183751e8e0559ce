// The helper library's canned animations: every timing, ease and constant is fixed here.
// "(1)" after a Back or Elastic ease is its overshoot or amplitude set to 1, not the
// tweening library's default.
#include "engine/scene/transform.h"
#include "engine/tween/tween.h"
#include "engine/ui/tweens.h"
#include "lua/Extension.h"

using namespace tavrin;
using tween::Sequence;
using tween::Tween;

namespace {

constexpr float kOne = 1;  // the overshoot or amplitude of the "(1)" eases

Tween& withCompletion(Tween& t, Extension::Callback onComplete) {
    if (onComplete) t.onComplete(std::move(onComplete));
    return t;
}

// A uniform scale to `s` in the (x, y) of the merge hints, z at 1.
Vector3 flat(float s) {
    return {s, s, 1};
}

Ease nodeFlyEase(int type) {
    switch (type) {
        case 2:
            return Ease::Linear;
        case 3:
            return Ease::OutElastic;
        case 4:
            return Ease::OutCubic;
        default:
            return Ease::InSine;
    }
}

}  // namespace

void Extension::Popup(Transform& transform, Callback onComplete) {
    transform.setLocalScale({0, 0, 0});
    withCompletion(tween::scaleTo(transform, 1, 0.3f).setEase(Ease::OutBack, kOne), onComplete);
}

void Extension::ClosePopup(Transform& transform, Callback onComplete) {
    withCompletion(tween::scaleTo(transform, 0, 0.3f).setEase(Ease::InBack, kOne), onComplete);
}

void Extension::ShowFood(Transform& transform, Callback onComplete) {
    transform.setLocalScale({0, 0, 0});
    withCompletion(tween::scaleTo(transform, 1, 0.2f).setEase(Ease::OutBack, kOne), onComplete);
}

void Extension::Flow(RectTransform& transform, float /*height*/, Callback callback) {
    transform.setLocalScale({1, 1, 1});
    transform.setAnchoredPosition({0, 0});
    withCompletion(tween::anchorPosYTo(transform, 300, 0.3f).setEase(Ease::InExpo, kOne), callback);
}

void Extension::FlowToY(RectTransform& transform, float y, Callback callback) {
    tween::killTweensOf(transform, false);
    withCompletion(tween::anchorPosYTo(transform, y, 0.25f).setEase(Ease::InExpo, kOne), callback);
}

void Extension::SlideUpEffect(RectTransform& rect, float y, Callback callBack) {
    withCompletion(tween::anchorPosYTo(rect, y, 0.5f).setEase(Ease::OutBack, kOne), callBack);
}

void Extension::SlideDownEffect(RectTransform& rect, float y, Callback callBack) {
    withCompletion(tween::anchorPosYTo(rect, y, 0.5f).setEase(Ease::InBack, kOne), callBack);
}

Tween& Extension::NodeFlyEffect(RectTransform& rect, float time, int type, float x, float y,
                                Callback callback) {
    return withCompletion(tween::anchorPosTo(rect, {x, y}, time).setEase(nodeFlyEase(type), kOne),
                          callback);
}

Sequence& Extension::ListMoveAni(RectTransform& rect, float x, Callback action) {
    return tween::sequence().append(tween::anchorPosXTo(rect, x, 0.2f)).appendCallback(action);
}

Sequence& Extension::BreathEffect(Transform& rect) {
    return tween::sequence()
        .append(tween::scaleTo(rect, Vector3{0.8f, 0.8f, 0.8f}, 1).setEase(Ease::OutQuart, kOne))
        .append(tween::scaleTo(rect, Vector3{1, 1, 1}, 1).setEase(Ease::OutQuart, kOne))
        .appendInterval(1)
        .setLoops(-1);
}

Sequence& Extension::MergeGuide(Transform& rect, Callback callBack) {
    return tween::sequence()
        .append(tween::scaleTo(rect, flat(1.1265793f), 0.12f).setEase(Ease::Linear))
        .append(tween::scaleTo(rect, flat(0.8676739f), 0.26f).setEase(Ease::Linear))
        .append(tween::scaleTo(rect, flat(1.111625f), 0.34f).setEase(Ease::Linear))
        .append(tween::scaleTo(rect, flat(1), 0.4f).setEase(Ease::Linear))
        .appendInterval(2.5f)
        .appendCallback(callBack);
}

Sequence& Extension::SpringbackAni(Transform& rect, float originScale, Callback callBack) {
    const float s = originScale;
    return tween::sequence()
        .append(tween::scaleTo(rect, flat(1.135f * s), 0.02f).setEase(Ease::Linear))
        .append(tween::scaleTo(rect, flat((1 - 0.08676739f) * s), 0.1f).setEase(Ease::Linear))
        .append(tween::scaleTo(rect, flat(1.11162497f * s), 0.17f).setEase(Ease::Linear))
        .append(tween::scaleTo(rect, flat(0.93f * s), 0.25f).setEase(Ease::Linear))
        .append(tween::scaleTo(rect, Vector3{s, s, s}, 0.125f).setEase(Ease::Linear))
        .appendCallback(callBack);
}

void Extension::SpringbackEffect(Transform& tr, Callback callBack) {
    const Vector3 p = tr.position();
    const float y0 = p.y;
    tr.setPosition({p.x, y0 + 1, p.z});
    tween::sequence()
        .append(tween::moveYTo(tr, y0, 0.18f).setEase(Ease::Linear))
        .append(tween::scaleYTo(tr, 0.66f, 0.18f).setEase(Ease::Linear))
        .append(tween::scaleYTo(tr, 1, 0.16f).setEase(Ease::OutBack, kOne))
        .appendCallback(callBack);
}

Sequence& Extension::MergeLightAni(Image& rect) {
    rect.color = {1, 1, 1, 0};
    return tween::sequence()
        .append(tween::fadeTo(rect, 0, 0.1f).setEase(Ease::Linear))
        .append(tween::fadeTo(rect, 0.8f, 0.9f).setEase(Ease::Linear))
        .append(tween::fadeTo(rect, 0.8f, 0.1f).setEase(Ease::Linear))
        .append(tween::fadeTo(rect, 0, 0.9f).setEase(Ease::Linear))
        .appendInterval(1)
        .setLoops(-1);
}

Sequence& Extension::AutoMergeAni(Transform& rect, Callback action) {
    return tween::sequence()
        .append(tween::scaleTo(rect, 0, 0.1f).setEase(Ease::InBack))
        .appendCallback(action);
}

Sequence& Extension::ClickFlowerbedAni(Transform& rect, Callback action) {
    return tween::sequence()
        .append(tween::scaleTo(rect, 1.1f, 0.1f).setEase(Ease::InBack))
        .append(tween::scaleTo(rect, 1, 0.1f).setEase(Ease::InBack))
        .appendCallback(action);
}

Sequence& Extension::LuaSlidewayScale(Transform& rect, float time, Callback callback1,
                                      Callback callback2) {
    return tween::sequence()
        .append(tween::scaleYTo(rect, 0, time).setEase(Ease::OutQuint, kOne))
        .appendCallback(callback1)
        .append(tween::scaleYTo(rect, 1, time).setEase(Ease::OutQuint, kOne))
        .appendCallback(callback2);
}

Sequence& Extension::LuaSlidewayMove(Transform& rect, float time, Callback callback1,
                                     Callback callback2) {
    const float z0 = rect.localEulerAngles().z;
    const float y0 = rect.position().y;
    return tween::sequence()
        .append(tween::moveYTo(rect, y0 + 4, time).setEase(Ease::OutCirc, kOne))
        .appendCallback(callback1)
        .append(tween::moveYTo(rect, y0, time).setEase(Ease::OutCirc, kOne))
        .appendCallback(callback2)
        .insert(0, tween::localRotateTo(rect, {0, 0, z0 - 90}, time));
}

Sequence& Extension::LuaFillAmount(Image& img, float val, float time, Callback callback) {
    return tween::sequence().append(tween::fillAmountTo(img, val, time)).appendCallback(callback);
}

Tween& Extension::LuaMove(Transform& rect, float x, float y, float timer, Callback onComplete,
                          Callback onUpdate, bool loop) {
    Tween& t = withCompletion(tween::moveTo(rect, {x, y, 0}, timer), onComplete);
    if (onUpdate) t.onUpdate(std::move(onUpdate));
    if (loop) t.setLoops(-1);
    return t;
}

void Extension::LuaLocalMove(Transform& rect, float x, float y, float timer, Callback onComplete) {
    withCompletion(tween::localMoveTo(rect, {x, y, 0}, timer), onComplete);
}

void Extension::LuaClearSequence(Transform* /*rect*/, Tween* seq) {
    if (seq) seq->kill(false);
}
