/*
 * Plays a dialog's pop as one tween sequence, held by a handle that tells whether it is running.
 * Starting, disabling and completing all clear that handle.
 */
#include "ui/AutoPopup.h"

#include "engine/scene/transform.h"

namespace tween = tavrin::tween;

void AutoPopup::stop() {
    if (tween::Sequence* s = sequence_.get()) s->kill();
    sequence_.reset();
}

void AutoPopup::popup() {
    stop();
    tavrin::Transform& t = transform();
    t.setLocalScale({kRestScale, kRestScale, kRestScale});
    tween::Sequence& s = tween::sequence();
    s.append(tween::scaleTo(t, 0.9012634f, 0.02f))
        .append(tween::scaleTo(t, 0.9012634f, 0.02f))
        .append(tween::scaleTo(t, 0.6941391f, 0.1f).setEase(tavrin::Ease::OutExpo))
        .append(tween::scaleTo(t, 0.8893f, 0.26f).setEase(tavrin::Ease::OutSine))
        .append(tween::scaleTo(t, kRestScale, 0.16f));
    const tavrin::Handle<tween::Sequence> self(&s);
    s.setLink(*this);
    // The handle is compared so that a sequence finishing late can't clear the handle of one
    // started after it.
    s.onComplete([this, self] {
        if (sequence_ == self) sequence_.reset();
    });
    sequence_ = self;
}

void AutoPopup::onDisable() {
    stop();
}
