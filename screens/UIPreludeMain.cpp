/*
 * Plays a story in three frames over a background that fades in, then fades the whole canvas group
 * out. awake wires the buttons and starts the background fade, whose end shows frame 1. Taps on
 * the mask then choose the next step from frameIndex, and a tap past the last frame ends in
 * onClickSkip, just like the skip button. complete tells AppManager before the fade-out starts, so
 * the story counts as finished while it is still visible.
 */
#include "screens/UIPreludeMain.h"

#include "app/AppManager.h"
#include "app/GameConst.h"
#include "core/Timer.h"
#include "engine/scene/game_object.h"
#include "engine/ui/tweens.h"

void UIPreludeMain::awake() {
    if (GameConst::skipPrelude) {
        complete();
        Hide();
        return;
    }
    if (tavrin::Button* skip = btnSkip.get()) {
        // The listener is added even when the button is switched off here.
        skip->gameObject().setActive(GameConst::skipPreludeBtn);
        skip->onClick.addListener([this] { onClickSkip(); });
    }
    if (tavrin::Image* background = bg.get()) {
        background->color.a = 0;
        tavrin::tween::Tween& fade =
            tavrin::tween::fadeTo(*background, 1, kBackgroundSeconds).onComplete([this] {
                showFrame(1);
            });
        backgroundFade_ = tavrin::Handle<tavrin::tween::Tween>(&fade);
    } else {
        showFrame(1);
    }
    if (tavrin::Button* mask = clickMask.get()) {
        mask->gameObject().setActive(false);
        mask->onClick.addListener([this] { onClickMask(); });
    }
}

void UIPreludeMain::onDestroy() {
    // The callbacks of both tweens capture `this`, so they must not outlive the component.
    for (const auto& running : {tween, backgroundFade_})
        if (tavrin::tween::Tween* live = running.get()) live->kill();
    if (destroyTimer_ != 0) Timer::ClearTimer(destroyTimer_);
}

UIPreludeFrame* UIPreludeMain::frame(int n) const {
    switch (n) {
        case 1:
            return frame1.get();
        case 2:
            return frame2.get();
        case 3:
            return frame3.get();
        default:
            return nullptr;
    }
}

void UIPreludeMain::showFrame(int n) {
    // frameIndex runs one ahead of the frame on show: it starts at 1, showFrame(1) makes it 2, and
    // a mask tap that finds 2 calls showFrame(2). For n = 1, frame(0) is null and nothing is
    // hidden.
    ++frameIndex;
    if (UIPreludeFrame* previous = frame(n - 1)) previous->gameObject().setActive(false);
    UIPreludeFrame* next = frame(n);
    if (!next) return;
    next->gameObject().setActive(true);
    next->activeFrame();
}

void UIPreludeMain::onClickMask() {
    // At 1 the background is still fading in; no branch matches and the tap is ignored.
    if (frameIndex == 2)
        showFrame(2);
    else if (frameIndex == 3)
        showFrame(3);
    else if (frameIndex >= 4)
        onClickSkip();
}

// Completion runs once: a second tap during the fade-out would tell the scripts a second time
// that the story ended.
void UIPreludeMain::onClickSkip() {
    if (completed_) return;
    complete();
    alphaValue = 1;
    tavrin::CanvasGroup* group = canvasGroup.get();
    if (group) group->alpha = alphaValue;
    tavrin::tween::Tween& fade =
        tavrin::tween::to<float>([this] { return alphaValue; },
                                 [this](float a) {
                                     alphaValue = a;
                                     if (tavrin::CanvasGroup* live = canvasGroup.get())
                                         live->alpha = a;
                                 },
                                 0.0f, kFadeOutSeconds);
    fade.setLink(*this).onComplete([this] {
        gameObject().setActive(false);
        // The timer holds a handle, since the object may be gone when the delay ends. The id is
        // zeroed before Hide, so onDestroy does not clear a timer that has already fired.
        destroyTimer_ =
            Timer::SetTimeout(kDestroyDelaySeconds, [self = tavrin::Handle<UIPreludeMain>(this)] {
                if (UIPreludeMain* live = self.get()) {
                    live->destroyTimer_ = 0;
                    live->Hide();
                }
            });
    });
    tween = tavrin::Handle<tavrin::tween::Tween>(&fade);
}

void UIPreludeMain::complete() {
    // Set before the call, so a skip triggered from within preludeCom returns at once.
    completed_ = true;
    if (AppManager* app = AppManager::Instance.get()) app->preludeCom();
}

void UIPreludeMain::Hide() {
    if (tavrin::tween::Tween* running = tween.get()) running->kill();
    if (isHide) return;
    isHide = true;
    gameObject().destroy();
}
