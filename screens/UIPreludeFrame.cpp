/*
 * Plays the three frames of a story as chains of callbacks. When a frame wakes its graphics turn
 * transparent; activeFrame then hides the click mask, scales the durations and calls the frame's
 * own timeline. A timeline is built from after, which waits, and fade, which brings a graphic in;
 * a step starts the next one from its callback, and steps started together run side by side. The
 * chain ends in finish, which shows the mask again. The base class records timers and tweens so
 * that onDestroy can stop them.
 */
#include "screens/UIPreludeFrame.h"

#include <string>

#include "app/GameConst.h"
#include "core/Timer.h"
#include "engine/base/ease.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/tweens.h"

namespace {

// The speed ratio as a divisor: one that would stop or reverse the story counts as 1.
float speedRatio() {
    return GameConst::preludeSpeedRatio > 0 ? GameConst::preludeSpeedRatio : 1.0f;
}

// A missing image stays in the list as a null entry, so users of the list must check for null.
template <class... Images>
std::vector<tavrin::Graphic*> graphics(const Images&... images) {
    return {static_cast<tavrin::Graphic*>(images.get())...};
}

}  // namespace

void UIPreludeFrame::awake() {
    for (tavrin::Graphic* graphic : faded())
        if (graphic) graphic->color.a = 0;
}

void UIPreludeFrame::onDestroy() {
    for (const std::int32_t tag : timers_) Timer::ClearTimer(tag);
    timers_.clear();
    for (const auto& tween : tweens_)
        if (tavrin::tween::Tween* live = tween.get()) live->kill();
    tweens_.clear();
}

void UIPreludeFrame::activeFrame() {
    // The mask stays off until finish, so it takes no taps while the frame is still playing.
    showMask(false);
    const float ratio = speedRatio();
    // The fields are overwritten, so the frame should be started once. With a ratio of 2, a cardCd
    // of 0.6 becomes 0.3, and a second start would make it 0.15.
    for (float* duration : durations()) *duration /= ratio;
    timeline();
}

void UIPreludeFrame::after(float seconds, std::function<void()> then) {
    // With no time to wait, the step runs before this call returns and no timer is made. The first
    // picture of frame 3 takes this path, as its delay is 0.
    if (seconds <= 0) return then();
    timers_.push_back(Timer::SetTimeout(
        seconds, [self = tavrin::Handle<UIPreludeFrame>(this), then = std::move(then)] {
            // The steps capture a bare this, so the handle is checked first and a destroyed frame
            // is not touched.
            if (self.get()) then();
        }));
}

void UIPreludeFrame::fade(const tavrin::Handle<tavrin::Image>& image, float seconds,
                          std::function<void()> then) {
    fadeGraphic(image.get(), seconds, std::move(then));
}

void UIPreludeFrame::fadeGraphic(tavrin::Graphic* graphic, float seconds,
                                 std::function<void()> then) {
    if (!graphic) {
        if (then) then();
        return;
    }
    tavrin::tween::Tween& tween = tavrin::tween::fadeTo(*graphic, 1, seconds);
    tween.setLink(*this);
    if (then) tween.onComplete(std::move(then));
    own(tween);
}

void UIPreludeFrame::own(tavrin::tween::Tween& tween) {
    // Handles of tweens that are gone are dropped on each addition, so the list does not grow with
    // the number of steps played.
    std::erase_if(tweens_, [](const auto& t) { return !t.get(); });
    tweens_.emplace_back(&tween);
}

void UIPreludeFrame::finish(float cardAlphaCd) {
    // The mask does not wait for this fade: taps are taken at once, while the hint is still coming
    // in.
    fade(imgNext, cardAlphaCd);
    showMask(true);
}

void UIPreludeFrame::showMask(bool shown) {
    if (tavrin::Button* mask = clickMask.get()) mask->gameObject().setActive(shown);
}

// ---- frame 1 ----

std::vector<tavrin::Graphic*> UIPreludeFrame1::faded() {
    return graphics(card1, people1, people2, people3, people4, title1, card2, card3, title2,
                    imgNext);
}

// A duration used in the timeline must also be listed here, or the speed ratio will not reach it.
std::vector<float*> UIPreludeFrame1::durations() {
    return {&firstCardCd, &cardCd, &peopleCd, &cardAlphaCd, &cardScaleCd};
}

void UIPreludeFrame1::timeline() {
    // With the default durations and a ratio of 1, card1 starts at 0.3 s and is in at 1.3 s. Three
    // branches count from there: people4 and title1 start at 1.9 s, people3 at 2.1 s and people2
    // at 2.5 s.
    after(firstCardCd, [this] {
        fade(people1, peopleCd);
        fade(card1, cardAlphaCd, [this] {
            after(cardCd, [this] {
                fade(people4, peopleCd);
                fade(title1, cardAlphaCd);
            });
            after(2 * peopleCd, [this] { fade(people3, peopleCd); });
            after(3 * peopleCd, [this] {
                // Only this branch carries the story on; the other two end without a callback. By
                // default people2 is in at 2.9 s, card2 starts at 3.5 s, and finish runs at 8.7 s.
                fade(people2, peopleCd, [this] {
                    after(cardCd, [this] {
                        fade(card2, cardAlphaCd, [this] {
                            after(cardCd, [this] {
                                fade(card3, cardAlphaCd, [this] {
                                    tavrin::Image* card = card3.get();
                                    if (!card) return;
                                    tavrin::tween::Tween& grow =
                                        tavrin::tween::scaleTo(card->gameObject().transform(), 1,
                                                               cardScaleCd)
                                            .setEase(tavrin::Ease::OutBack, 1)
                                            .setLink(*this)
                                            .onComplete([this] {
                                                fade(title2, cardAlphaCd, [this] {
                                                    after(cardCd, [this] { finish(cardAlphaCd); });
                                                });
                                            });
                                    // This tween is not made by fadeGraphic, so it has to be
                                    // recorded by hand to be killed with the frame.
                                    own(grow);
                                });
                            });
                        });
                    });
                });
            });
        });
    });
}

// ---- frame 2 ----

std::vector<tavrin::Graphic*> UIPreludeFrame2::faded() {
    // The mail is not faded: it waits outside its place.
    return graphics(card1, title1, card2, title2, card3, road, car, pole, grass, card4, title3,
                    imgNext);
}

std::vector<float*> UIPreludeFrame2::durations() {
    return {&firstCardCd, &cardCd, &cardAlphaCd, &mailMoveCd};
}

void UIPreludeFrame2::timeline() {
    after(firstCardCd, [this] {
        fade(card1, cardAlphaCd, [this] {
            fade(title1, cardAlphaCd, [this] {
                after(cardCd, [this] {
                    fade(card2, cardAlphaCd, [this] {
                        // This step has a name because it is reached in two ways: when the mail
                        // has arrived, or directly when there is no mail to move.
                        const auto titleThenCards = [this] {
                            fade(title2, cardAlphaCd, [this] {
                                after(cardCd, [this] {
                                    // The scenery fades in beside card3 without a callback; card3
                                    // alone leads on to the next step.
                                    for (auto* scenery : graphics(road, car, pole, grass))
                                        fadeGraphic(scenery, cardAlphaCd);
                                    fade(card3, cardAlphaCd, [this] {
                                        after(cardCd, [this] {
                                            fade(card4, cardAlphaCd, [this] {
                                                fade(title3, cardAlphaCd, [this] {
                                                    after(cardCd, [this] { finish(cardAlphaCd); });
                                                });
                                            });
                                        });
                                    });
                                });
                            });
                        };
                        tavrin::Image* letter = mail.get();
                        auto* rect = letter ? letter->gameObject().rectTransform() : nullptr;
                        if (!rect) return titleThenCards();
                        tavrin::tween::Tween& move =
                            tavrin::tween::anchorPosXTo(*rect, kMailX, mailMoveCd)
                                .setLink(*this)
                                .onComplete(titleThenCards);
                        own(move);
                    });
                });
            });
        });
    });
}

// ---- frame 3 ----

tavrin::Image* UIPreludeFrame3::picture(int i) const {
    // The picture is looked up by name on each call. A missing card, child or Image component
    // gives null, which both awake and fadeGraphic accept.
    tavrin::Image* card = card1.get();
    if (!card) return nullptr;
    tavrin::Transform* pic = card->gameObject().transform().find("pic" + std::to_string(i));
    return pic ? pic->gameObject().getComponent<tavrin::Image>() : nullptr;
}

std::vector<tavrin::Graphic*> UIPreludeFrame3::faded() {
    std::vector<tavrin::Graphic*> all =
        graphics(card1, home, loc, title1, skPlane, card2, title2, imgNext);
    for (int i = 1; i <= kPictures; ++i) all.push_back(picture(i));
    return all;
}

std::vector<float*> UIPreludeFrame3::durations() {
    return {&firstCardCd, &cardCd, &cardAlphaCd, &planeFlyCd, &picShowCd};
}

void UIPreludeFrame3::timeline() {
    after(firstCardCd, [this] {
        fade(card1, cardAlphaCd, [this] {
            fadeGraphic(skPlane.get(), cardAlphaCd);
            playPlane(kFlyAnimation);
            // This wait runs beside the pictures, and nothing depends on it. By default the flight
            // starts at 1.3 s and the idle animation at 5.3 s, whether or not the pictures are
            // done.
            after(planeFlyCd, [this] { playPlane(kIdleAnimation); });
            for (int i = 1; i <= kPictures; ++i) {
                // The starts are picShowCd apart, but each fade lasts cardAlphaCd, so they
                // overlap. By default picture 12 starts 0.25 * 11 = 2.75 s after card1 is in, and
                // is itself in a second later.
                after(picShowCd * static_cast<float>(i - 1), [this, i] {
                    std::function<void()> then;
                    // Only the last picture gets a follow-up, so the rest of the story starts once
                    // and not twelve times.
                    if (i == kPictures)
                        then = [this] {
                            fade(home, cardAlphaCd);
                            fade(loc, cardAlphaCd);
                            fade(title1, cardAlphaCd, [this] {
                                after(cardCd, [this] {
                                    fade(card2, cardAlphaCd, [this] {
                                        fade(title2, cardAlphaCd, [this] {
                                            after(cardCd, [this] { finish(cardAlphaCd); });
                                        });
                                    });
                                });
                            });
                        };
                    // Without card1 the pictures are skipped, the story goes on.
                    fadeGraphic(picture(i), cardAlphaCd, std::move(then));
                });
            }
        });
    });
}
