#pragma once
// The loading screen of the first scene: the app version, a progress bar with its percentage
// and a girl running back and forth with one of three tools. When the main scene has loaded it
// hands over to the prelude story or the start screen, and later removes itself.
#include <string>

#include "app/StartScreens.h"
#include "core/EventManager.h"
#include "engine/scene/component.h"
#include "engine/scene/transform.h"
#include "engine/skeletal/renderers.h"
#include "engine/tween/tween.h"
#include "engine/ui/widgets.h"

class UILoading : public tavrin::Component, public LoadingScreen {
public:
    // Seconds one run of the girl takes, and where runs start and end.
    static constexpr float kRunSeconds = 2;
    static constexpr float kRunEndX = 500;
    // The bar's width per percent.
    static constexpr int kBarPixelsPerPercent = 6;
    // The girl's run with each tool, by run count modulo 3, on track 0.
    static constexpr const char* kRunAnimations[3] = {"Run_broom", "Run_dinnerplate",
                                                      "Run_spatula"};

    void awake() override;
    void start() override;
    void onDestroy() override;

    void onLoadingChange(const EventPayload& data);
    void onLoadComplete(const EventPayload& data) override;
    void OnLoadFinish();
    void onPreludeComplete(const EventPayload& data);
    void Hide();

    tavrin::Handle<tavrin::Text> loadingText;
    tavrin::Handle<tavrin::Text> txtVer;
    tavrin::Handle<tavrin::RectTransform> loadingMask;
    tavrin::Handle<tavrin::skeletal::UISkeletonRenderer> skGirl;
    tavrin::Handle<tavrin::RectTransform> girl;
    tavrin::Handle<tavrin::GameObject> imgClean, imgCook, imgServe;
    tavrin::Handle<tavrin::Component> uiStart;        // a StartScreen
    tavrin::Handle<tavrin::Component> uiPrivacyBox;   // not used here
    tavrin::Handle<tavrin::Component> uiPreludeMain;  // a PreludeScreen
    tavrin::Handle<tavrin::tween::Tween> tween;
    float girlPosX = -kRunEndX;
    float girlPosY = -250;
    int runCount = 0;
    float targetPosX = 0;
    tavrin::Handle<tavrin::Image> logo, bg;

    bool finished() const { return finished_; }

    template <class Fields>
    static void describeFields(Fields& fields) {
        fields.field("loadingText", &UILoading::loadingText)
            .field("txtVer", &UILoading::txtVer)
            .field("loadingMask", &UILoading::loadingMask)
            .field("skGirl", &UILoading::skGirl)
            .field("girl", &UILoading::girl)
            .field("imgClean", &UILoading::imgClean)
            .field("imgCook", &UILoading::imgCook)
            .field("imgServe", &UILoading::imgServe)
            .field("uiStart", &UILoading::uiStart)
            .field("uiPrivacyBox", &UILoading::uiPrivacyBox)
            .field("uiPreludeMain", &UILoading::uiPreludeMain)
            .field("girlPosX", &UILoading::girlPosX)
            .field("girlPosY", &UILoading::girlPosY)
            .field("runCount", &UILoading::runCount)
            .field("targetPosX", &UILoading::targetPosX)
            .field("logo", &UILoading::logo)
            .field("bg", &UILoading::bg);
    }

private:
    void runGirlMove();
    void placeGirl();
    void listen(bool on);
    void setBarWidth(float width);

    bool listening_ = false;
    bool finished_ = false;  // OnLoadFinish ran: a second LoadComplete changes nothing
    bool hidden_ = false;
};
