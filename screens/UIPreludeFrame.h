#pragma once
// The three frames of the prelude story. Each fades in its cards, titles and pictures on a
// fixed timeline when activated, then shows its "next" hint and the click mask. Every step
// duration is divided by the build setting `preludeSpeedRatio` (once, when the frame starts).
// A frame's pending timers and fades end with it: nothing fires on a destroyed frame.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/scene/component.h"
#include "engine/skeletal/renderers.h"
#include "engine/tween/tween.h"
#include "engine/ui/widgets.h"

class UIPreludeFrame : public tavrin::Component {
public:
    void awake() override;
    void onDestroy() override;

    // Starts the frame's timeline.
    void activeFrame();

    tavrin::Handle<tavrin::Image> imgNext;
    tavrin::Handle<tavrin::Button> clickMask;

protected:
    // A field of this class as a member of a frame class, for the frames' field lists.
    template <class Frame, class M>
    static M Frame::*inherited(M UIPreludeFrame::*member) {
        return static_cast<M Frame::*>(member);
    }

    // The graphics made transparent when the frame starts.
    virtual std::vector<tavrin::Graphic*> faded() = 0;
    // The step durations, scaled in place.
    virtual std::vector<float*> durations() = 0;
    virtual void timeline() = 0;

    // Runs `then` after `seconds` of timer time (at once for none), unless the frame is gone.
    void after(float seconds, std::function<void()> then);
    // Fades `graphic` in over `seconds`; `then` runs when it is in. A missing graphic is
    // skipped, and `then` runs at once.
    void fade(const tavrin::Handle<tavrin::Image>& image, float seconds,
              std::function<void()> then = {});
    void fadeGraphic(tavrin::Graphic* graphic, float seconds, std::function<void()> then = {});
    // Keeps a tween of this frame, to kill it with the frame.
    void own(tavrin::tween::Tween& tween);
    // The end of every timeline: the hint fades in and the mask takes taps.
    void finish(float cardAlphaCd);
    void showMask(bool shown);

private:
    std::vector<std::int32_t> timers_;
    std::vector<tavrin::Handle<tavrin::tween::Tween>> tweens_;
};

class UIPreludeFrame1 final : public UIPreludeFrame {
public:
    tavrin::Handle<tavrin::Image> card1, people1, people2, people3, people4, title1, card2, card3,
        title2;
    float firstCardCd = 0.3f, cardCd = 0.6f, peopleCd = 0.4f, cardAlphaCd = 1, cardScaleCd = 1;

    template <class Fields>
    static void describeFields(Fields& fields) {
        fields.field("card1", &UIPreludeFrame1::card1)
            .field("people1", &UIPreludeFrame1::people1)
            .field("people2", &UIPreludeFrame1::people2)
            .field("people3", &UIPreludeFrame1::people3)
            .field("people4", &UIPreludeFrame1::people4)
            .field("title1", &UIPreludeFrame1::title1)
            .field("card2", &UIPreludeFrame1::card2)
            .field("card3", &UIPreludeFrame1::card3)
            .field("title2", &UIPreludeFrame1::title2)
            .field("imgNext", inherited<UIPreludeFrame1>(&UIPreludeFrame::imgNext))
            .field("clickMask", inherited<UIPreludeFrame1>(&UIPreludeFrame::clickMask))
            .field("firstCardCd", &UIPreludeFrame1::firstCardCd)
            .field("cardCd", &UIPreludeFrame1::cardCd)
            .field("peopleCd", &UIPreludeFrame1::peopleCd)
            .field("cardAlphaCd", &UIPreludeFrame1::cardAlphaCd)
            .field("cardScaleCd", &UIPreludeFrame1::cardScaleCd);
    }

protected:
    std::vector<tavrin::Graphic*> faded() override;
    std::vector<float*> durations() override;
    void timeline() override;
};

class UIPreludeFrame2 final : public UIPreludeFrame {
public:
    static constexpr float kMailX = 15;

    tavrin::Handle<tavrin::Image> card1, title1, card2, mail, title2, card3, road, car, pole, grass,
        card4, title3;
    float firstCardCd = 0.3f, cardCd = 0.6f, cardAlphaCd = 1, mailMoveCd = 1;

    template <class Fields>
    static void describeFields(Fields& fields) {
        fields.field("card1", &UIPreludeFrame2::card1)
            .field("title1", &UIPreludeFrame2::title1)
            .field("card2", &UIPreludeFrame2::card2)
            .field("mail", &UIPreludeFrame2::mail)
            .field("title2", &UIPreludeFrame2::title2)
            .field("card3", &UIPreludeFrame2::card3)
            .field("road", &UIPreludeFrame2::road)
            .field("car", &UIPreludeFrame2::car)
            .field("pole", &UIPreludeFrame2::pole)
            .field("grass", &UIPreludeFrame2::grass)
            .field("card4", &UIPreludeFrame2::card4)
            .field("title3", &UIPreludeFrame2::title3)
            .field("imgNext", inherited<UIPreludeFrame2>(&UIPreludeFrame::imgNext))
            .field("clickMask", inherited<UIPreludeFrame2>(&UIPreludeFrame::clickMask))
            .field("firstCardCd", &UIPreludeFrame2::firstCardCd)
            .field("cardCd", &UIPreludeFrame2::cardCd)
            .field("cardAlphaCd", &UIPreludeFrame2::cardAlphaCd)
            .field("mailMoveCd", &UIPreludeFrame2::mailMoveCd);
    }

protected:
    std::vector<tavrin::Graphic*> faded() override;
    std::vector<float*> durations() override;
    void timeline() override;
};

class UIPreludeFrame3 final : public UIPreludeFrame {
public:
    static constexpr int kPictures = 12;
    static constexpr const char* kFlyAnimation = "Fly_plane";
    static constexpr const char* kIdleAnimation = "Plane_Idle";

    tavrin::Handle<tavrin::Image> card1, home, loc, title1, card2, title2;
    tavrin::Handle<tavrin::skeletal::UISkeletonRenderer> skPlane;
    float firstCardCd = 0.3f, cardCd = 0.6f, cardAlphaCd = 1, planeFlyCd = 4, picShowCd = 0.25f;

    template <class Fields>
    static void describeFields(Fields& fields) {
        fields.field("card1", &UIPreludeFrame3::card1)
            .field("home", &UIPreludeFrame3::home)
            .field("loc", &UIPreludeFrame3::loc)
            .field("title1", &UIPreludeFrame3::title1)
            .field("skPlane", &UIPreludeFrame3::skPlane)
            .field("card2", &UIPreludeFrame3::card2)
            .field("title2", &UIPreludeFrame3::title2)
            .field("imgNext", inherited<UIPreludeFrame3>(&UIPreludeFrame::imgNext))
            .field("clickMask", inherited<UIPreludeFrame3>(&UIPreludeFrame::clickMask))
            .field("firstCardCd", &UIPreludeFrame3::firstCardCd)
            .field("cardCd", &UIPreludeFrame3::cardCd)
            .field("cardAlphaCd", &UIPreludeFrame3::cardAlphaCd)
            .field("planeFlyCd", &UIPreludeFrame3::planeFlyCd)
            .field("picShowCd", &UIPreludeFrame3::picShowCd);
    }

protected:
    std::vector<tavrin::Graphic*> faded() override;
    std::vector<float*> durations() override;
    void timeline() override;

private:
    // The picture "pic<i>" under card1, or null.
    tavrin::Image* picture(int i) const;
    // Plays the plane's animation once on track 0; a plane without it keeps its pose.
    void playPlane(const char* animation) {
        if (auto* plane = skPlane.get()) plane->playAnimation(0, animation, false);
    }
};
