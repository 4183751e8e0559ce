/*
 * Runs one sweep at a time, driven by a tween on moveX_ whose update callback moves the transform
 * and whose completion callback hides the light. PlayEffect may put a timer in front, and
 * showEffect starts the tween. Switching the object on and off triggers onEnable and onDisable, so
 * the order of those calls against the timer, the tween and the saved position matters throughout.
 */
#include "effects/SaoGuangEffect.h"

#include <stdexcept>

#include "core/Timer.h"
#include "engine/render/render.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"

using namespace tavrin;

namespace {

constexpr float kSweepSeconds = 2.2f;
constexpr float kPastTheEdge = 8;  // units beyond the parent sprite's width

SpriteMask* parentMask(const Transform& light) {
    Transform* parent = light.parent();
    return parent ? parent->gameObject().getComponent<SpriteMask>() : nullptr;
}

}  // namespace

void SaoGuangEffect::onEnable() {
    const Vector3 p = transform().position();
    initX_ = p.x, initY_ = p.y, initZ_ = p.z;
}

void SaoGuangEffect::onDisable() {
    stopSweep();
}

void SaoGuangEffect::onDestroy() {
    stopSweep();
}

// Does nothing when idle, so it can be called repeatedly. The position is put back only if a tween
// was running, as a pending timer has not moved the light yet.
void SaoGuangEffect::stopSweep() {
    if (pendingTimer_) Timer::ClearTimer(std::exchange(pendingTimer_, 0));
    if (tween::Tween* running = tween_.get()) {
        tween_.reset();
        running->kill();
        if (SpriteMask* mask = parentMask(transform())) mask->setEnabled(false);
        transform().setPosition({initX_, initY_, initZ_});
    }
}

void SaoGuangEffect::PlayEffect(bool needDelay, float delay) {
    stopSweep();
    // Comes before the timer is set, because deactivating runs onDisable, whose stopSweep would
    // cancel a timer already pending.
    gameObject().setActive(false);
    if (!needDelay) return showEffect();
    // The timer can outlive the component, so it holds a handle that tests false once the object
    // is gone.
    const Handle<SaoGuangEffect> self(this);
    pendingTimer_ = Timer::SetTimeout(delay, [self] {
        if (!self) return;
        self->pendingTimer_ = 0;
        self->showEffect();
    });
}

void SaoGuangEffect::showEffect() {
    // Must precede activation: it puts a moved light back before onEnable can record the position
    // as the new start.
    stopSweep();
    gameObject().setActive(true);
    Transform* parent = transform().parent();
    const auto* sprite = parent ? parent->gameObject().getComponent<SpriteRenderer>() : nullptr;
    if (!sprite)
        throw std::runtime_error("SaoGuangEffect on " + gameObject().name() +
                                 " needs a parent with a sprite renderer");
    if (SpriteMask* mask = parentMask(transform())) mask->setEnabled(true);
    // With the parent at x 100 and a drawn width of 50, the sweep ends at 158.
    const float endX = parent->position().x + sprite->drawnSize().x + kPastTheEdge;
    updateTween();
    moveX_ = initX_;
    tween::Tween& sweep = tween::to<float>([this] { return moveX_; },
                                           [this](float x) { moveX_ = x; }, endX, kSweepSeconds)
                              .setLink(*this)
                              .onUpdate([this] { updateTween(); })
                              .onComplete([this] { completeTween(); });
    tween_ = Handle<tween::Tween>(&sweep);
}

void SaoGuangEffect::updateTween() {
    transform().setPosition({moveX_, initY_, initZ_});
}

void SaoGuangEffect::completeTween() {
    // Cleared before deactivation, so that the stopSweep in onDisable does not kill the tween that
    // is just completing.
    tween_.reset();
    gameObject().setActive(false);
    if (SpriteMask* mask = parentMask(transform())) mask->setEnabled(false);
    transform().setPosition({initX_, initY_, initZ_});
}
