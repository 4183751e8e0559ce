#pragma once
// The prelude story: a background and three frames shown once, on the first start, between
// the loading screen and the start screen. Taps on the click mask advance a finished frame;
// the skip button (when the build settings show it) completes the story at any moment.
#include <cstdint>

#include "engine/scene/component.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/widgets.h"
#include "screens/UIPreludeFrame.h"
#include "update/LoadingHandover.h"

class UIPreludeMain : public tavrin::Component, public PreludeScreen {
public:
    static constexpr float kBackgroundSeconds = 1;
    static constexpr float kFadeOutSeconds = 0.25f;
    static constexpr float kDestroyDelaySeconds = 8;

    void awake() override;
    void onDestroy() override;

    void Hide() override;
    void onClickMask();
    void onClickSkip();

    bool completed() const { return completed_; }

    tavrin::Handle<tavrin::Image> bg;
    tavrin::Handle<UIPreludeFrame1> frame1;
    tavrin::Handle<UIPreludeFrame2> frame2;
    tavrin::Handle<UIPreludeFrame3> frame3;
    tavrin::Handle<tavrin::CanvasGroup> canvasGroup;
    bool isHide = false;
    tavrin::Handle<tavrin::Button> clickMask;
    tavrin::Handle<tavrin::Button> btnSkip;
    int frameIndex = 1;
    tavrin::Handle<tavrin::tween::Tween> tween;
    float alphaValue = 1;

    template <class Fields>
    static void describeFields(Fields& fields) {
        fields.field("bg", &UIPreludeMain::bg)
            .field("frame1", &UIPreludeMain::frame1)
            .field("frame2", &UIPreludeMain::frame2)
            .field("frame3", &UIPreludeMain::frame3)
            .field("canvasGroup", &UIPreludeMain::canvasGroup)
            .field("clickMask", &UIPreludeMain::clickMask)
            .field("btnSkip", &UIPreludeMain::btnSkip)
            .field("frameIndex", &UIPreludeMain::frameIndex)
            .field("alphaValue", &UIPreludeMain::alphaValue);
    }

private:
    void showFrame(int n);
    UIPreludeFrame* frame(int n) const;
    void complete();

    tavrin::Handle<tavrin::tween::Tween> backgroundFade_;
    std::int32_t destroyTimer_ = 0;
    bool completed_ = false;
};
