#pragma once
// The start screen: once loading has finished it fades in the title art and the player's day
// count, holds it, fades out and announces that the game may begin (`GameBeginShow`).
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/scene/component.h"
#include "engine/tween/tween.h"
#include "engine/ui/widgets.h"
#include "update/LoadingHandover.h"
#include "update/UILoading.h"

// A wall-clock date and time, as the device shows it.
struct DateTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0;
    friend bool operator==(const DateTime&, const DateTime&) = default;
};

class UIStart : public tavrin::Component, public StartScreen {
public:
    static constexpr const char* kRegisterKey = "registerTimeStamp";
    static constexpr float kHoldSeconds = 1.5f;
    static constexpr float kFadeOutSeconds = 0.5f;

    void onDestroy() override;

    void FadeIn(float time) override;
    void FadeOut();
    void HideLoading();
    void Hide();
    void setDay();
    // Seconds from 1970-01-01 00:00:00 to the device's local wall-clock time, as text.
    static std::string GetTimeStamp();
    // The local wall-clock date and time a stamp of GetTimeStamp stands for (milliseconds when
    // `AccurateToMilliseconds`), so that GetTime(GetTimeStamp()) reads the clock on the wall.
    static DateTime GetTime(std::int64_t TimeStamp, bool AccurateToMilliseconds);
    void updateTween();

    // The device clock; tests set another. Universal time.
    static inline std::function<std::chrono::system_clock::time_point()> now =
        &std::chrono::system_clock::now;

    tavrin::Handle<tavrin::Image> bg, imgDesc1, imgDesc2;
    tavrin::Handle<tavrin::Text> txtDay;
    tavrin::Handle<UILoading> uiLoading;
    tavrin::Handle<tavrin::tween::Tween> tween;
    float alphaValue = 0;
    std::string timeStampStr;

    template <class Fields>
    static void describeFields(Fields& fields) {
        fields.field("bg", &UIStart::bg)
            .field("imgDesc1", &UIStart::imgDesc1)
            .field("imgDesc2", &UIStart::imgDesc2)
            .field("txtDay", &UIStart::txtDay)
            .field("uiLoading", &UIStart::uiLoading)
            .field("alphaValue", &UIStart::alphaValue)
            .field("timeStampStr", &UIStart::timeStampStr);
    }

private:
    // Tweens alphaValue to `to` over `seconds`, applying it at every step.
    void fadeAlpha(float to, float seconds, std::function<void()> done);
    void killTween();

    std::int32_t fadeOutTimer_ = 0;
    bool hidden_ = false;
};
