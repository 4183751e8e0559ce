/*
 * Bobs its object with a looping two-step tween. awake records the rest height, onEnable builds a
 * down-then-up sequence from it, and onDisable kills that sequence through the handle. Because
 * both targets come from the recorded height, an arrow stopped halfway and enabled again does not
 * drift.
 */
#include "characters/Arrow.h"

#include "engine/scene/transform.h"

namespace tween = tavrin::tween;

namespace {

constexpr float kDepth = 0.1f;
constexpr float kHalfPeriod = 0.4f;

tween::Tween& localYTo(tavrin::Transform& t, float y) {
    return tween::make<float>(t,
                              tween::access::Function<float>{[&t] { return t.localPosition().y; },
                                                             [&t](float v) {
                                                                 // Reads the position afresh at each step, so x and z
                                                                 // changed by other code meanwhile are kept.
                                                                 tavrin::Vector3 p =
                                                                     t.localPosition();
                                                                 p.y = v;
                                                                 t.setLocalPosition(p);
                                                             }},
                              y, kHalfPeriod);
}

}  // namespace

void Arrow::awake() {
    startY = transform().localPosition().y;
}

void Arrow::onEnable() {
    tavrin::Transform& t = transform();
    tween::Sequence& s = tween::sequence();
    // With startY at 2, the targets are 1.9 and then 2.
    s.append(localYTo(t, startY - kDepth)).append(localYTo(t, startY));
    s.setEase(tavrin::Ease::InOutSine).setLoops(-1);
    mSequence = &s;
}

void Arrow::onDisable() {
    if (auto* s = mSequence.get()) s->kill(false);
    mSequence.reset();
}
