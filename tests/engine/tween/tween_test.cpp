/*
 * Plays tweens and sequences in a harness world in fixed frames and compares the animated values,
 * callback counts and handles after each stretch of frames. The fixture owns the harness, whose
 * world supplies the targets and whose step() drives the tweens, so a tween made in a test body
 * first moves at the next frame() call. Factory functions return a reference for chaining
 * settings; a Handle is taken where a test must ask later whether the tween is still alive, which
 * a plain reference cannot tell. The sequence tests use the same clock for steps nested in one
 * timeline.
 */
#include "engine/tween/tween.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/testing/harness.h"

using namespace tavrin;
using tween::LoopType;

namespace {

constexpr float kFrame = 0.25f;  // exact in binary, so timelines land on exact positions

class TweenTest : public ::testing::Test {
protected:
    test::Harness h;
    Transform& object(const char* name = "Box") { return h.world().createObject(name).transform(); }
    RectTransform& uiObject(const char* name = "Panel") {
        return *h.world().createUiObject(name).rectTransform();
    }
    // Four of these frames make one second, so a linear tween of 1 s covers a quarter of its
    // distance in each.
    void frame(int n = 1) { h.step(n, kFrame); }
};

// Creates a tween from inside the frame loop, the way game components do.
class Starter : public Component {
public:
    std::function<void()> action;
    void update() override {
        // The exchange empties action before the call, so it runs in one update only, and an
        // action that sets a new one from inside does not have it wiped afterwards.
        if (action) std::exchange(action, nullptr)();
    }
};

}  // namespace

TEST_F(TweenTest, MovesFrameByFrameAndLandsExactlyOnTheEnd) {
    Transform& t = object();
    t.setPosition({1, 2, 3});
    int completions = 0, updates = 0;
    Handle<tween::Tween> handle = &tween::moveTo(t, {5, 2, -1}, 1)
                                       .setEase(Ease::Linear)
                                       .onUpdate([&] { ++updates; })
                                       .onComplete([&] { ++completions; });
    // From x = 1 to 5 in 1 s is 4 units, hence 1 unit for each quarter-second frame; the last
    // value is the end itself and not a frame beyond it.
    const float expectedX[] = {2, 3, 4, 5};
    for (float x : expectedX) {
        frame();
        EXPECT_FLOAT_EQ(t.position().x, x);
    }
    EXPECT_EQ(t.position(), (Vector3{5, 2, -1}));
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(updates, 4);
    EXPECT_FALSE(handle) << "a finished tween is killed";
    // Frames past the end show that completion is not reported a second time.
    frame(2);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, ATweenCreatedDuringAFrameFirstMovesInTheNext) {
    Transform& t = object();
    auto& starter = h.world().createObject("Starter").addComponent<Starter>();
    // Without this frame the component's own start-up would blur which frame the tween was created
    // in.
    frame();  // starter starts
    starter.action = [&] { tween::localMoveTo(t, {4, 0, 0}, 1).setEase(Ease::Linear); };
    frame();  // created in this frame's update: not advanced yet
    EXPECT_FLOAT_EQ(t.localPosition().x, 0);
    // The first advance counts one frame's time, not the two since creation: 4 x 0.25 = 1.
    frame();
    EXPECT_FLOAT_EQ(t.localPosition().x, 1);
}

TEST_F(TweenTest, EaseParametersShapeTheCurve) {
    struct Case {
        const char* name;
        Ease ease;
        float overshoot;
        float expectedAfterOneFrame;  // of a 0 -> 100 tween over 1 s
    };
    // At a quarter of the duration, OutBack with overshoot s gives 1 + (s + 1)(-0.75)^3 +
    // s(-0.75)^2. For s = 1 that is 1 - 0.84375 + 0.5625 = 0.71875, so 71.875 of 100. InBack gives
    // 0.25^2 x (2 x 0.25 - 1) = -0.03125, which is why its value lies below the start.
    const Case cases[] = {
        {"OutBack overshoot 1", Ease::OutBack, 1, 71.875f},
        {"OutBack classic", Ease::OutBack, 1.70158f, 81.74097f},
        {"InBack overshoot 1", Ease::InBack, 1, -3.125f},
        {"OutElastic amplitude 1", Ease::OutElastic, 1, 91.161165f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RectTransform& r = uiObject();
        tween::anchorPosXTo(r, 100, 1).setEase(c.ease, c.overshoot);
        frame();
        EXPECT_NEAR(r.anchoredPosition().x, c.expectedAfterOneFrame, 1e-3);
    }
    RectTransform& r = uiObject();
    tween::anchorPosYTo(r, 100, 1);  // no ease set: the default, OutQuad
    frame(2);
    // OutQuad at half time is 1 - 0.5^2 = 0.75; a linear default would give 50 here.
    EXPECT_FLOAT_EQ(r.anchoredPosition().y, 75);
}

TEST_F(TweenTest, DelayLoopsAndRelativeFollowTheTimeline) {
    struct Case {
        const char* name;
        float delay;
        int loops;
        LoopType type;
        bool relative;
        std::vector<float> xs;  // anchored x after each 0.25 s frame of a 0.5 s tween to 10
    };
    // A frame that lands on a cycle boundary shows the end of the cycle just played: "restart
    // twice" reads 10 at 0.5 s and only then 5, not 0. The repeated last value in the finite rows
    // shows that the end is held. A relative end is added to the start, so 2 + 10 = 12 with 7
    // halfway.
    const Case cases[] = {
        {"plain", 0, 1, LoopType::Restart, false, {5, 10, 10}},
        {"delay", 0.5f, 1, LoopType::Restart, false, {0, 0, 5, 10}},
        {"restart twice", 0, 2, LoopType::Restart, false, {5, 10, 5, 10, 10}},
        {"yoyo twice", 0, 2, LoopType::Yoyo, false, {5, 10, 5, 0, 0}},
        {"yoyo forever", 0, -1, LoopType::Yoyo, false, {5, 10, 5, 0, 5, 10}},
        {"relative from 2", 0, 1, LoopType::Restart, true, {7, 12, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh panel for each case, because the endless yoyo is still running on its own panel
        // while the last case plays.
        RectTransform& r = uiObject();
        if (c.relative) r.setAnchoredPosition({2, 0});
        tween::anchorPosXTo(r, 10, 0.5f)
            .setEase(Ease::Linear)
            .setDelay(c.delay)
            .setLoops(c.loops, c.type)
            .setRelative(c.relative);
        for (std::size_t i = 0; i < c.xs.size(); ++i) {
            frame();
            EXPECT_FLOAT_EQ(r.anchoredPosition().x, c.xs[i]) << "frame " << i + 1;
        }
    }
}

TEST_F(TweenTest, EveryCycleShowsItsEndBeforeTheNextBegins) {
    // Cycles of 91/128 s in frames of a quarter of that, so every cycle's end lands exactly
    // on a frame; at the third one, 3 x 91/128 times 128/91 rounds above 3.
    constexpr float kCycle = 91.0f / 128, kQuarter = kCycle / 4;
    RectTransform& r = uiObject();
    tween::anchorPosXTo(r, 8, kCycle).setEase(Ease::Linear).setLoops(4);
    for (int i = 1; i <= 17; ++i) {
        h.step(1, kQuarter);
        // (i - 1) % 4 + 1 is the quarter reached within the cycle: frame 4 expects 8 and frame 5
        // expects 2. Frame 12 ends the third cycle, where the rounding could make the fourth seem
        // begun and show 0 in place of 8. Frame 17 is past the last cycle and holds 8.
        const float expected = i > 16 ? 8 : 2.0f * ((i - 1) % 4 + 1);
        EXPECT_FLOAT_EQ(r.anchoredPosition().x, expected) << "frame " << i;
    }
}

TEST_F(TweenTest, StartValuesAreCapturedWhenTheDelayEnds) {
    Transform& t = object();
    tween::scaleTo(t, 3, 0.5f).setEase(Ease::Linear).setDelay(0.25f);
    t.setLocalScale({2, 2, 2});  // moved before the tween starts
    frame();                     // the delay ends exactly here: start captured, nothing moved
    EXPECT_EQ(t.localScale(), (Vector3{2, 2, 2}));
    t.setLocalScale({1, 1, 1});  // a change after the start is overwritten from the capture
    frame();
    // The capture was 2, so halfway to 3 is 2.5. Starting from the later value 1 would give 2, and
    // a capture at creation would give 2 as well, so this number tells the three apart.
    EXPECT_FLOAT_EQ(t.localScale().x, 2.5f);
}

TEST_F(TweenTest, KillCompleteAndKillByTarget) {
    Transform& a = object("A");
    Transform& b = object("B");
    int completedA = 0, completedB = 0;
    // The first tween is held by a Handle because it is queried after its death. The one on b is
    // used through a plain reference, which is good only because that tween is still running when
    // kill(true) is called on it.
    const Handle<tween::Tween> moveA =
        &tween::moveTo(a, {8, 0, 0}, 1).setEase(Ease::Linear).onComplete([&] { ++completedA; });
    tween::scaleTo(a, 2, 1).setEase(Ease::Linear);
    auto& moveB =
        tween::moveTo(b, {8, 0, 0}, 1).setEase(Ease::Linear).onComplete([&] { ++completedB; });
    frame();
    // The count covers the move and the scale of a, whatever property they animate; the move of b
    // is not among them and goes on.
    EXPECT_EQ(tween::killTweensOf(a), 2);
    frame();
    EXPECT_FLOAT_EQ(a.position().x, 2) << "a killed tween leaves the value where it was";
    // One frame of the scale from 1 to 2 ran before the kill: 1 + 0.25. The frame after it added
    // nothing.
    EXPECT_FLOAT_EQ(a.localScale().x, 1.25f);
    EXPECT_EQ(completedA, 0) << "killing without completing runs no completion";
    EXPECT_FALSE(moveA);

    // Two of its four frames have passed, so b stands at x = 4 and the jump to 8 is a real one.
    moveB.kill(true);
    EXPECT_FLOAT_EQ(b.position().x, 8) << "kill with complete jumps to the end";
    EXPECT_EQ(completedB, 1);
    frame();
    EXPECT_EQ(completedB, 1);
    EXPECT_EQ(tween::TweenManager::current().count(), 0u);
}

TEST_F(TweenTest, CompletingAnEndlessTweenEndsItsCurrentCycle) {
    RectTransform& r = uiObject();
    int completions = 0;
    auto& t = tween::anchorPosXTo(r, 10, 1)
                  .setEase(Ease::Linear)
                  .setLoops(-1, LoopType::Yoyo)
                  .onComplete([&] { ++completions; });
    frame(5);  // 1.25 s: in the second, backward cycle at x = 7.5
    EXPECT_FLOAT_EQ(r.anchoredPosition().x, 7.5f);
    // An endless tween has no final cycle to jump to, so the running one decides the end. The
    // second yoyo cycle plays from 10 back to 0, which makes the result 0 and not the target 10.
    t.complete();
    EXPECT_FLOAT_EQ(r.anchoredPosition().x, 0);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, AutoKillOffKeepsAFinishedTweenForRestart) {
    RectTransform& r = uiObject();
    int completions = 0;
    auto& t =
        tween::anchorPosXTo(r, 4, 0.5f).setEase(Ease::Linear).setAutoKill(false).onComplete([&] {
            ++completions;
        });
    // The tween ends at the second frame; the third passes with it finished, so it must outlive an
    // idle frame to be restarted.
    frame(3);
    EXPECT_TRUE(t.isComplete());
    EXPECT_TRUE(Handle<tween::Tween>(&t));
    t.restart();
    EXPECT_FLOAT_EQ(r.anchoredPosition().x, 0) << "restart writes the start values back";
    frame();
    EXPECT_FLOAT_EQ(r.anchoredPosition().x, 2);
    frame();
    // The second run completes once more, so callbacks survive a restart together with the
    // settings.
    EXPECT_EQ(completions, 2);
    // With auto-kill off, finishing does not end the tween, so the test does it by hand.
    t.kill();
}

TEST_F(TweenTest, RotationTurnsTheShortWay) {
    Transform& t = object();
    t.setLocalEulerAngles({0, 0, 350});
    // The short way from 350 to 10 is +20 degrees, so half the duration reaches 360, read back as
    // 0. The long way would be -340 degrees and pass 180 at that moment.
    tween::localRotateTo(t, {0, 0, 10}, 1).setEase(Ease::Linear);
    frame(2);
    EXPECT_NEAR(t.localEulerAngles().z, 0, 1e-3) << "through 0, not back through 180";
    frame(2);
    EXPECT_NEAR(t.localEulerAngles().z, 10, 1e-3);
}

TEST_F(TweenTest, WorldYMovesUnderAScaledParent) {
    Transform& parent = object("Parent");
    parent.setLocalScale({2, 2, 2});
    parent.setPosition({0, 10, 0});
    Transform& child = object("Child");
    child.setParent(&parent);
    // Set after the parenting and in world space, so the child starts level with its parent, at
    // local y = 0.
    child.setPosition({3, 10, 1});
    tween::moveYTo(child, 14, 1).setEase(Ease::Linear);
    frame(2);
    EXPECT_NEAR(child.position().y, 12, 1e-4);
    EXPECT_NEAR(child.position().x, 3, 1e-4);
    // At half time world y is 12, which is (12 - 10) / 2 = 1 in the parent's scaled space. A tween
    // that wrote the world value straight into the local position would fail both y checks.
    EXPECT_NEAR(child.localPosition().y, 1, 1e-4) << "2 world units are 1 local unit";
}

TEST_F(TweenTest, GetterSetterTweenStopsWithItsLinkedOwner) {
    float value = 0;
    int sets = 0;
    GameObject& owner = h.world().createObject("Owner");
    auto setter = [&](float v) {
        value = v;
        ++sets;
    };
    // The tween sees only a getter and a setter and has no target object of its own; the link
    // names the object whose destruction must stop it.
    tween::to<float>([&] { return value; }, setter, 1, 1).setEase(Ease::Linear).setLink(owner);
    frame();
    EXPECT_FLOAT_EQ(value, 0.25f);
    owner.destroy();
    frame(4);
    // The one call came from the frame before the destruction; four further frames would have been
    // enough to reach the end.
    EXPECT_EQ(sets, 1);
    EXPECT_EQ(tween::TweenManager::current().count(), 0u);
}

// The target's memory is released at the end of the frame it is destroyed in; a tween that
// still wrote to it would be a use after free, which the sanitizer build reports.
TEST_F(TweenTest, ADestroyedTargetStopsItsTweensAndReleasesTheirCallbacks) {
    Transform& t = object();
    // Each of the three callbacks below holds its own copy of the pointer. Once the local one is
    // reset, the weak pointer expires only when all three closures have been destroyed, so it
    // reveals a callback still held by a dead tween or sequence.
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    int completions = 0, updates = 0;
    tween::moveTo(t, {1, 0, 0}, 1)
        .onUpdate([token, &updates] { ++updates; })
        .onComplete([token, &completions] { ++completions; });
    auto& seq = tween::sequence();
    const Handle<tween::Tween> handle = &seq;
    seq.append(tween::scaleTo(t, 2, 0.5f)).appendCallback([token, &completions] { ++completions; });
    token.reset();
    frame();
    EXPECT_EQ(updates, 1);
    t.gameObject().destroy();
    // Eight frames are 2 s, longer than both the move and the sequence, so a survivor would have
    // had time to run its completion or callback.
    frame(8);  // freed at the end of the first of these frames
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(watch.expired()) << "the callbacks of a dead tween are released";
    EXPECT_FALSE(handle);
}

TEST_F(TweenTest, AThrowingCallbackIsReportedAndTheTweenGoesOn) {
    RectTransform& r = uiObject();
    int completions = 0;
    tween::anchorPosXTo(r, 2, 0.5f)
        .setEase(Ease::Linear)
        .onUpdate([] { throw std::runtime_error("bad update"); })
        .onComplete([&] { ++completions; });
    frame(2);
    EXPECT_FLOAT_EQ(r.anchoredPosition().x, 2);
    EXPECT_EQ(completions, 1);
    // One report for each of the two updates: the first failure neither removes the callback nor
    // stops the value from reaching its end.
    EXPECT_EQ(h.messagesOf(log::Kind::Exception).size(), 2u);
}

// ---- sequences ----

TEST_F(TweenTest, SequenceFollowsItsTimelineFrameByFrame) {
    RectTransform& r = uiObject();
    // The same object through its base type: the anchored position and the scale are animated
    // together, by different steps.
    Transform& t = r;
    std::vector<std::string> events;
    auto& seq = tween::sequence();
    // 0.0-1.0 x 0 -> 4; joined 0.0-0.5 scale 1 -> 2; callback at 1.0 moves x to 10;
    // 1.0-1.5 x to 20 (starts from 10, captured when reached); interval to 2.0; callback.
    seq.append(tween::anchorPosXTo(r, 4, 1).setEase(Ease::Linear))
        .join(tween::scaleTo(t, 2, 0.5f).setEase(Ease::Linear))
        .appendCallback([&] {
            events.push_back("jump");
            r.setAnchoredPosition({10, 0});
        })
        .append(tween::anchorPosXTo(r, 20, 0.5f).setEase(Ease::Linear).onComplete([&] {
            events.push_back("second done");
        }))
        .appendInterval(0.5f)
        .appendCallback([&] { events.push_back("end"); })
        .onComplete([&] { events.push_back("complete"); });
    // 1 + 0.5 + 0.5. The joined scale lies inside the first step and the callbacks take no time,
    // so none of them adds to the length.
    EXPECT_FLOAT_EQ(seq.duration(), 2);
    const Handle<tween::Tween> handle = &seq;

    struct Frame {
        float x, scale;
        std::size_t events;
    };
    // At frame 4 the first step writes 4 and the jump then replaces it with 10. Frame 5 is halfway
    // from 10 to 20, which gives 15; a start captured when the sequence was built would give
    // another value. Frame 6 ends that step and adds its event, and the last frame adds both "end"
    // and "complete".
    const Frame timeline[] = {
        {1, 1.5f, 0}, {2, 2, 0},  {3, 2, 0},  {10, 2, 1},  // the jump runs at 1.0, before step 2
        {15, 2, 1},   {20, 2, 2}, {20, 2, 2}, {20, 2, 4},
    };
    for (std::size_t i = 0; i < std::size(timeline); ++i) {
        frame();
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        EXPECT_FLOAT_EQ(r.anchoredPosition().x, timeline[i].x);
        EXPECT_FLOAT_EQ(t.localScale().x, timeline[i].scale);
        EXPECT_EQ(events.size(), timeline[i].events);
    }
    EXPECT_EQ(events, (std::vector<std::string>{"jump", "second done", "end", "complete"}));
    EXPECT_FALSE(handle);
}

TEST_F(TweenTest, OneLongFrameRunsEveryStepAndCallbackInOrder) {
    RectTransform& r = uiObject();
    std::vector<std::string> events;
    auto& seq = tween::sequence();
    seq.append(tween::anchorPosXTo(r, 4, 0.5f).onComplete([&] { events.push_back("a"); }))
        .appendCallback([&] { events.push_back("b"); })
        .append(tween::anchorPosYTo(r, 3, 0.5f).onComplete([&] { events.push_back("c"); }))
        .insertCallback(0.75f, [&] { events.push_back("mid c"); })
        .onComplete([&] { events.push_back("done"); });
    // The timeline is 1 s long, so this single frame crosses everything in it. Order follows
    // timeline position, not the order of adding: "mid c" was added last but lies at 0.75, before
    // c ends at 1.0. At 0.5 the step that ends comes before the callback appended after it.
    h.step(1, 5.0f);
    EXPECT_EQ(events, (std::vector<std::string>{"a", "b", "mid c", "c", "done"}));
    EXPECT_EQ(r.anchoredPosition(), (Vector2{4, 3}));
}

TEST_F(TweenTest, SequenceLoopsRewindOrTurnRound) {
    struct Case {
        const char* name;
        LoopType type;
        std::vector<Vector2> positions;  // after each 0.25 s frame
    };
    // x 0 -> 2 over 0.5 s, then y 0 -> 2 over 0.5 s, two cycles.
    const Case cases[] = {
        {"restart",
         LoopType::Restart,
         {{1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {2, 2}}},
        {"yoyo",
         LoopType::Yoyo,
         {{1, 0}, {2, 0}, {2, 1}, {2, 2}, {2, 1}, {2, 0}, {1, 0}, {0, 0}, {0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RectTransform& r = uiObject();
        auto& seq = tween::sequence();
        seq.append(tween::anchorPosXTo(r, 2, 0.5f).setEase(Ease::Linear))
            .append(tween::anchorPosYTo(r, 2, 0.5f).setEase(Ease::Linear))
            .setLoops(2, c.type);
        // Two cycles of 1 s take eight frames and the ninth shows the end being held. At frame 5 a
        // restart has put y back to 0 although only the x step is active, giving (1, 0). The yoyo
        // undoes the steps in reverse, y first, so it reads (2, 1) there.
        for (std::size_t i = 0; i < c.positions.size(); ++i) {
            frame();
            EXPECT_FLOAT_EQ(r.anchoredPosition().x, c.positions[i].x) << "frame " << i + 1;
            EXPECT_FLOAT_EQ(r.anchoredPosition().y, c.positions[i].y) << "frame " << i + 1;
        }
    }
}

TEST_F(TweenTest, SequenceEaseBendsTheWholeTimeline) {
    // The step itself is linear, so any bend in the value comes from the ease of the sequence.
    RectTransform& r = uiObject();
    tween::sequence()
        .append(tween::anchorPosXTo(r, 10, 1).setEase(Ease::Linear))
        .setEase(Ease::InQuad);
    frame(2);
    EXPECT_FLOAT_EQ(r.anchoredPosition().x, 2.5f);  // content time 0.5^2 of 1 s
}

TEST_F(TweenTest, InsertAtZeroRunsAlongsideTheFirstStep) {
    Transform& t = object();
    t.setLocalEulerAngles({0, 0, 30});
    auto& seq = tween::sequence();
    seq.append(tween::localMoveTo(t, {0, 4, 0}, 1).setEase(Ease::Linear))
        .append(tween::localMoveTo(t, {0, 0, 0}, 1).setEase(Ease::Linear))
        .insert(0, tween::localRotateTo(t, {0, 0, -60}, 1).setEase(Ease::Linear));
    frame(2);
    EXPECT_FLOAT_EQ(t.localPosition().y, 2);
    EXPECT_NEAR(t.localEulerAngles().z, 345, 1e-3);  // halfway from 30 down to -60
    // Eight frames in all make 2 s, the whole timeline. The rotation ended at 1 s and must hold
    // its -60, read as 300, while the second move brings y back to 0.
    frame(6);
    EXPECT_NEAR(t.localEulerAngles().z, 300, 1e-3);
    EXPECT_FLOAT_EQ(t.localPosition().y, 0);
}

TEST_F(TweenTest, StepsBelongToTheirSequence) {
    RectTransform& r = uiObject();
    auto& step = tween::anchorPosXTo(r, 2, 1);
    auto& seq = tween::sequence();
    const Handle<tween::Tween> handle = &seq;
    seq.append(step);
    EXPECT_THROW(tween::sequence().append(step), std::logic_error) << "already in a sequence";
    auto& running = tween::anchorPosYTo(r, 2, 1);
    // This frame starts both the free tween and seq, and the next two checks depend on that.
    // Before it, appending either the tween or an interval would be a different case.
    frame();
    EXPECT_THROW(tween::sequence().append(running), std::logic_error) << "already started";
    EXPECT_THROW(seq.appendInterval(1), std::logic_error) << "the sequence has started";
    step.kill();
    EXPECT_FALSE(handle) << "killing a step kills its sequence";
}
