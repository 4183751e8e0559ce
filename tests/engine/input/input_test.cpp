/*
 * Feeds raw pointer events, scrolls and touch scripts into Input and checks what a game would read
 * from it after a frame. Events wait until the loop steps; the step turns them into at most one
 * phase per finger, so the tests send, call step, then look. The script parser is also tested on
 * its own, without a loop.
 */
#include "engine/input/input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/testing/harness.h"

using namespace tavrin;
using input::PointerPhase;
using input::TouchPhase;

namespace {

// One call to Input::pointer, kept as data so that a table can list the events of a frame.
struct Raw {
    int id;
    PointerPhase phase;
    float x, y;
};

// What one finger shows in one frame; a phase of -1 means "not listed".
struct Seen {
    // An int rather than a TouchPhase, so that kGone fits beside the real phases.
    int phase;
    Vector2 position, delta;
};
constexpr int kGone = -1;
constexpr int P(TouchPhase p) {
    return static_cast<int>(p);
}

class InputTest : public ::testing::Test {
protected:
    test::Harness h;
    // Built from h.loop(), so h must stay declared above it: members are constructed in order and
    // destroyed in reverse.
    input::Input in{h.loop()};

    Seen seen(int finger) const {
        const input::Touch* t = in.touch(finger);
        if (!t) return {kGone, {}, {}};
        return {P(t->phase), t->position, t->deltaPosition};
    }
};

}  // namespace

TEST(Input, RawEventsBecomeOnePhasePerFrame) {
    using enum PointerPhase;
    struct Case {
        const char* name;
        std::vector<std::vector<Raw>> frames;  // events sent before each frame
        std::vector<Seen> expected;            // finger 0 after each frame
    };
    // In the first case the two moves of frame 3 merge: from (10, 10) through (15, 12) to (20, 10)
    // gives one Moved with delta (10, 0). The lift and new press of one finger take two frames,
    // because Ended has to be seen before Began.
    const Case cases[] = {
        {"press, hold, move, lift",
         {{{0, Down, 10, 10}}, {}, {{0, Move, 15, 12}, {0, Move, 20, 10}}, {{0, Up, 20, 10}}, {}},
         {{P(TouchPhase::Began), {10, 10}, {}},
          {P(TouchPhase::Stationary), {10, 10}, {}},
          {P(TouchPhase::Moved), {20, 10}, {10, 0}},
          {P(TouchPhase::Ended), {20, 10}, {}},
          {kGone, {}, {}}}},
        {"press and lift in one frame: the lift waits a frame",
         {{{0, Down, 5, 5}, {0, Up, 5, 5}}, {}, {}},
         {{P(TouchPhase::Began), {5, 5}, {}}, {P(TouchPhase::Ended), {5, 5}, {}}, {kGone, {}, {}}}},
        {"press and move in one frame: Began keeps the press position",
         {{{0, Down, 0, 0}, {0, Move, 3, 4}, {0, Move, 6, 8}}, {}},
         {{P(TouchPhase::Began), {0, 0}, {}}, {P(TouchPhase::Moved), {6, 8}, {6, 8}}}},
        {"lift and press again in one frame",
         {{{0, Down, 1, 1}}, {{0, Up, 1, 1}, {0, Down, 9, 9}}, {}},
         {{P(TouchPhase::Began), {1, 1}, {}},
          {P(TouchPhase::Ended), {1, 1}, {}},
          {P(TouchPhase::Began), {9, 9}, {}}}},
        {"moves and lifts of a finger that is not down are ignored",
         {{{0, Move, 4, 4}, {0, Up, 4, 4}}, {{0, Cancel, 1, 1}}},
         {{kGone, {}, {}}, {kGone, {}, {}}}},
        {"a move back to the same place is no move",
         {{{0, Down, 2, 2}}, {{0, Move, 7, 7}, {0, Move, 2, 2}}},
         {{P(TouchPhase::Began), {2, 2}, {}}, {P(TouchPhase::Stationary), {2, 2}, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::Harness h;
        input::Input in(h.loop());
        // expected is indexed by frame, so a case needs one entry in it for each entry in frames,
        // empty frames included.
        for (std::size_t f = 0; f < c.frames.size(); ++f) {
            for (const Raw& r : c.frames[f]) in.pointer(r.id, r.phase, r.x, r.y);
            h.step();
            const input::Touch* t = in.touch(0);
            const Seen& want = c.expected[f];
            SCOPED_TRACE("frame " + std::to_string(f + 1));
            // A mismatch stops the test here, because the position checks below need a touch that
            // is both present and expected.
            ASSERT_EQ(t ? P(t->phase) : kGone, want.phase);
            if (!t) continue;
            EXPECT_EQ(t->position, want.position);
            EXPECT_EQ(t->deltaPosition, want.delta);
        }
    }
}

TEST_F(InputTest, PauseAndFocusLossEndEveryTouch) {
    in.pointer(0, PointerPhase::Down, 10, 10);
    in.pointer(1, PointerPhase::Down, 50, 50);
    h.step();
    h.pause();
    h.step(3);  // no frame runs while paused
    h.resume();
    // The cancellation is seen in the first frame after resuming, as no frame ran during the pause
    // to show it.
    h.step();
    EXPECT_EQ(seen(0).phase, P(TouchPhase::Canceled));
    EXPECT_EQ(seen(1).phase, P(TouchPhase::Canceled));
    in.pointer(0, PointerPhase::Up, 10, 10);  // the window's late release finds no touch
    h.step();
    EXPECT_EQ(in.touchCount(), 0);

    in.pointer(0, PointerPhase::Down, 10, 10);
    h.step();
    h.focus(false);
    h.step();
    EXPECT_EQ(seen(0).phase, P(TouchPhase::Canceled));
    h.focus(true);  // regaining focus ends nothing
    // Began shows in the next step. The second focus(true) then arrives with the finger down, and
    // Stationary proves the touch survived it.
    in.pointer(0, PointerPhase::Down, 20, 20);
    h.step();
    h.focus(true);
    h.step();
    EXPECT_EQ(seen(0).phase, P(TouchPhase::Stationary));
}

TEST_F(InputTest, ThePrimaryPointerIsTheFirstFingerDown) {
    in.pointer(3, PointerPhase::Down, 10, 10);
    h.step();
    in.pointer(1, PointerPhase::Down, 90, 90);
    in.pointer(3, PointerPhase::Move, 12, 10);
    h.step();
    EXPECT_EQ(in.primaryFinger(), 3);
    EXPECT_EQ(in.pointerPosition(), (Vector2{12, 10}));
    in.pointer(3, PointerPhase::Up, 14, 10);
    in.pointer(1, PointerPhase::Move, 95, 90);
    // The first step shows the lift as Ended, the second drops finger 3. Finger 1 has been down
    // throughout, yet the primary stays empty until a new press.
    h.step();
    h.step();
    EXPECT_EQ(in.primaryFinger(), std::nullopt) << "a finger already down does not take over";
    EXPECT_EQ(in.pointerPosition(), (Vector2{14, 10})) << "the last place stays";
    in.pointer(1, PointerPhase::Up, 95, 90);
    in.pointer(0, PointerPhase::Down, 40, 40);
    h.step();
    EXPECT_EQ(in.primaryFinger(), 0);
    EXPECT_EQ(in.pointerPosition(), (Vector2{40, 40}));
}

TEST_F(InputTest, ScrollIsSummedUntilTheNextFrame) {
    in.scroll({0, 1});
    in.scroll({0, 2});
    h.step();
    EXPECT_EQ(in.scrollDelta(), (Vector2{0, 3}));
    h.step();
    EXPECT_EQ(in.scrollDelta(), (Vector2{}));
}

TEST_F(InputTest, ScriptedGesturesPlayAtTheirGameTimes) {
    // 0.1 s frames: a tap at 0.3 s, a 0.4 s drag at 1 s, a pinch at 2 s.
    in.play(
        input::parseTouchScript("0.3:10,20 1:100,100>300,100@0.4 2:100,0+200,0>50,0+250,0@0.2"));
    struct Frame {
        double time;
        int phase0;
        Vector2 position0;
    };
    std::vector<Frame> log;
    std::vector<float> spread;  // distance between the pinch's fingers while both are down
    const auto listener = in.addFrameListener([&] {
        if (const input::Touch* t = in.touch(0))
            log.push_back({h.world().time().exactTime, P(t->phase), t->position});
        const input::Touch *a = in.touch(0), *b = in.touch(1);
        if (a && b) spread.push_back((b->position - a->position).magnitude());
    });
    // 30 steps of 0.1 s reach 3 s, past the pinch that ends around 2.2 s, so playing() must be
    // false afterwards.
    h.step(30, 0.1f);
    // The listener refers to log and spread, which die before the fixture's Input does.
    in.removeFrameListener(listener);
    EXPECT_FALSE(in.playing());

    const auto at = [&](double time) {
        // The summed 0.1f steps are not exact decimals, hence the tolerance. 0.1f is about 1.5e-9
        // above 0.1, so 30 steps drift by some 4.5e-8, far below 1e-6.
        for (const Frame& f : log)
            if (std::abs(f.time - time) < 1e-6) return f;
        return Frame{time, kGone, {}};
    };
    // Tap: down at 0.3, up once its hold is over.
    EXPECT_EQ(at(0.3).phase0, P(TouchPhase::Began));
    EXPECT_EQ(at(0.3).position0, (Vector2{10, 20}));
    EXPECT_EQ(at(0.4).phase0, P(TouchPhase::Ended));
    EXPECT_EQ(at(0.5).phase0, kGone);
    // Drag: down at the start point, then moving, arriving at 1.4, lifted at the end point.
    EXPECT_EQ(at(1.0).phase0, P(TouchPhase::Began));
    EXPECT_EQ(at(1.0).position0, (Vector2{100, 100}));
    EXPECT_EQ(at(1.2).phase0, P(TouchPhase::Moved));
    // Half of the 0.4 s drag has passed, so x is 100 + 0.5 * (300 - 100) = 200. The tolerance
    // allows for rounding in the time.
    EXPECT_NEAR(at(1.2).position0.x, 200, 1e-3);
    EXPECT_EQ(at(1.4).position0, (Vector2{300, 100}));
    EXPECT_EQ(at(1.5).phase0, P(TouchPhase::Ended));
    EXPECT_EQ(at(1.5).position0, (Vector2{300, 100}));
    // Pinch: two fingers spreading from 100 to 200 pixels apart.
    ASSERT_GE(spread.size(), 3u);
    // The fingers start at x 100 and 200 and end at x 50 and 250.
    EXPECT_FLOAT_EQ(spread.front(), 100);
    EXPECT_FLOAT_EQ(spread.back(), 200);
}

TEST_F(InputTest, FrameListenersSeeThisFramesTouchesAndTheirErrorsAreContained) {
    int seenBegan = 0, calls = 0;
    in.addFrameListener([] { throw std::runtime_error("listener failed"); });
    in.addFrameListener([&] {
        ++calls;
        if (in.touchCount() == 1 && in.touches()[0].phase == TouchPhase::Began) ++seenBegan;
    });
    in.pointer(0, PointerPhase::Down, 1, 1);
    h.step(2);
    EXPECT_EQ(seenBegan, 1);
    EXPECT_EQ(calls, 2);
    // One message for each of the two frames: the throwing listener stays registered, and the one
    // added after it still runs.
    EXPECT_EQ(h.messagesOf(log::Kind::Exception).size(), 2u);
}

TEST(TouchScript, ParsesTapsDragsAndPinches) {
    const auto g =
        input::parseTouchScript("  1.5:375,667\t2:100,500>600,500@0.5 3:1,2+3,4>5,6+7,8 ");
    ASSERT_EQ(g.size(), 3u);
    EXPECT_EQ(g[0].kind, input::Gesture::Kind::Tap);
    EXPECT_DOUBLE_EQ(g[0].time, 1.5);
    EXPECT_EQ(g[0].from[0], (Vector2{375, 667}));
    EXPECT_EQ(g[1].kind, input::Gesture::Kind::Drag);
    EXPECT_DOUBLE_EQ(g[1].duration, 0.5);
    EXPECT_EQ(g[1].to[0], (Vector2{600, 500}));
    EXPECT_EQ(g[2].kind, input::Gesture::Kind::Pinch);
    // No @ part is given for the pinch, so the default duration applies.
    EXPECT_DOUBLE_EQ(g[2].duration, input::Input::kDragDuration);
    EXPECT_EQ(g[2].to[1], (Vector2{7, 8}));
    EXPECT_TRUE(input::parseTouchScript("").empty());
}

TEST(TouchScript, RejectsMalformedGesturesWithTheirText) {
    const char* bad[] = {
        "1.5",                // no point
        "x:1,2",              // time not a number
        "-1:1,2",             // negative time
        "1:1;2",              // no comma
        "1:1,",               // missing y
        "1:1,2>3",            // bad end point
        "1:1,2+3,4",          // two points without a movement
        "1:1,2>3,4+5,6",      // one finger becomes two
        "1:1,2+3,4+5,6>1,1",  // three fingers
        "1:1,2>3,4@-1",       // negative duration
        "1:nan,2",            // not finite
    };
    for (const char* line : bad) {
        SCOPED_TRACE(line);
        try {
            // A valid gesture goes first, so the parser has to get past it, and the message has to
            // quote the bad part.
            input::parseTouchScript(std::string("0:1,1 ") + line);
            ADD_FAILURE() << "accepted";
        } catch (const input::TouchScriptError& e) {
            EXPECT_NE(std::string(e.what()).find(line), std::string::npos) << e.what();
        }
    }
}
