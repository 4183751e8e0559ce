#pragma once
// A light sprite swept across the sprite it is a child of: from where it stood when enabled
// to past the parent sprite's right edge (the parent's x plus the sprite's full width plus 8
// units) in 2.2 s, then hidden and put back. The parent's sprite mask, if it has one, is on
// only during a sweep.
//
// Starting a sweep stops the one under way (its tween and a pending delayed start); so does
// disabling or destroying the light, which then stands at its start position again.
#include <cstdint>

#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/tween/tween.h"

class SaoGuangEffect : public tavrin::Component {
public:
    // Hides the light, then sweeps after `delay` seconds (timer service) or, without
    // `needDelay`, at once.
    void PlayEffect(bool needDelay, float delay);
    // Shows the light and starts the sweep.
    void showEffect();
    // Places the light at the sweep's current x.
    void updateTween();
    // Ends the sweep: hidden, mask off, back at the start position.
    void completeTween();

    float moveX() const { return moveX_; }

    // Remembers the start position.
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    void stopSweep();

    tavrin::Handle<tavrin::tween::Tween> tween_;
    std::int32_t pendingTimer_ = 0;
    float initX_ = 0, initY_ = 0, initZ_ = 0;
    float moveX_ = 0;
};
