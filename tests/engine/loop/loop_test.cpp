/*
 * Runs small components through the test harness and checks what the loop calls, in which order
 * and how often. A test adds components to the world, steps a number of frames, and reads
 * counters, a shared order list or captured log messages afterwards. Components start during the
 * first step, so setup done between addComponent and step is in place by then.
 */
#include <gtest/gtest.h>

#include "engine/testing/harness.h"

using namespace tavrin;

namespace {

class Counter : public Component {
public:
    int updates = 0, fixed = 0, late = 0;
    std::vector<bool> pauses, focuses;
    void update() override { ++updates; }
    void fixedUpdate() override {
        ++fixed;
        // Read inside a fixed step, deltaTime is the fixed step length; the test expects 0.02
        // whatever the frame delta.
        fixedDelta = world().time().deltaTime;
    }
    void lateUpdate() override { ++late; }
    void onApplicationPause(bool p) override { pauses.push_back(p); }
    void onApplicationFocus(bool f) override { focuses.push_back(f); }
    float fixedDelta = 0;
};

class Thrower : public Component {
public:
    void update() override { throw std::runtime_error("boom in update"); }
};

}  // namespace

TEST(Loop, FixedStepsFollowTheAccumulator) {
    struct Case {
        float delta;
        int frames;
        int expectedFixed;
    };
    // Frame time collects until it fills a fixed step of 0.02 s: six frames of 0.01 s make 0.06 s
    // and thus 3 steps. A frame of 1 s would owe 50, so the cap decides instead.
    const Case cases[] = {
        {0.02f, 5, 5},                            // one per frame
        {0.01f, 6, 3},                            // every other frame
        {0.05f, 2, 5},                            // 2, then 3 (0.1 s in all)
        {1.0f, 1, Loop::kMaxFixedStepsPerFrame},  // capped after a long stall
    };
    for (const Case& c : cases) {
        test::Harness h;
        auto& counter = h.world().createObject().addComponent<Counter>();
        h.step(1, 0.0f);  // runs start
        h.step(c.frames, c.delta);
        EXPECT_EQ(counter.fixed, c.expectedFixed) << "delta " << c.delta;
        // The extra one is the frame of zero length above, which updates but adds no fixed time.
        EXPECT_EQ(counter.updates, c.frames + 1);
        EXPECT_FLOAT_EQ(counter.fixedDelta, 0.02f);
    }
}

TEST(Loop, ErrorIsReportedOnceAndTheNextComponentStillRuns) {
    test::Harness h;
    h.world().createObject("Bad").addComponent<Thrower>();
    auto& counter = h.world().createObject("Good").addComponent<Counter>();
    h.step(3);
    EXPECT_EQ(counter.updates, 3);
    const auto exceptions = h.messagesOf(log::Kind::Exception);
    ASSERT_EQ(exceptions.size(), 3u) << "one Exception message per escaped error";
    EXPECT_EQ(exceptions[0].condition, "std::runtime_error: boom in update");
    EXPECT_EQ(h.messages().size(), 3u);
}

TEST(Loop, TracedErrorsCarryTheirStack) {
    struct TracedThrower : Component {
        void start() override { throw TracedError("script failed", "stack:1\nstack:2"); }
    };
    test::Harness h;
    h.world().createObject().addComponent<TracedThrower>();
    h.step();
    const auto exceptions = h.messagesOf(log::Kind::Exception);
    ASSERT_EQ(exceptions.size(), 1u);
    EXPECT_EQ(exceptions[0].stackTrace, "stack:1\nstack:2");
}

TEST(Loop, PauseStopsFramesAndTimeAndNotifies) {
    test::Harness h;
    auto& counter = h.world().createObject().addComponent<Counter>();
    h.step(2);
    const double t = h.world().time().exactTime;
    h.pause();
    h.step(10);
    // Still 2 after ten more steps, which ran no frame; exactTime must match exactly for the same
    // reason.
    EXPECT_EQ(counter.updates, 2);
    EXPECT_EQ(h.world().time().exactTime, t);
    h.resume();
    h.focus(false);
    h.focus(true);
    EXPECT_EQ(counter.pauses, (std::vector<bool>{true, false}));
    EXPECT_EQ(counter.focuses, (std::vector<bool>{false, true}));
}

TEST(Loop, QuitEndsARun) {
    struct Quitter : Component {
        int frames = 0;
        void update() override {
            if (++frames == 3) Loop::current().requestQuit();
        }
    };
    test::Harness h;
    auto& q = h.world().createObject().addComponent<Quitter>();
    // The quit is asked for in the third update, so the other 97 steps must not update anything.
    h.step(100);
    EXPECT_EQ(q.frames, 3);
}

TEST(Loop, PhaseOrderWithinAFrame) {
    std::vector<std::string> order;
    struct Phases : Component {
        std::vector<std::string>* out;
        void start() override { out->push_back("start"); }
        void update() override { out->push_back("update"); }
        void fixedUpdate() override { out->push_back("fixed"); }
        void lateUpdate() override { out->push_back("late"); }
    };
    struct Tasker : Component {
        std::vector<std::string>* out;
        // Never returns: it suspends at nextFrame and writes one entry each time a frame resumes
        // it.
        Task run() {
            for (;;) {
                co_await nextFrame();
                out->push_back("task");
            }
        }
        void start() override { startTask(*this, run()); }
    };
    test::Harness h;
    h.loop().addInputHook([&] { order.push_back("input"); });
    h.loop().addMessageSource([&](World&) { order.push_back("messages"); });
    // out has no initial value and start writes through it, so it must be set before the first
    // step.
    h.world().createObject().addComponent<Phases>().out = &order;
    h.world().createObject().addComponent<Tasker>().out = &order;
    h.step(1, 0.02f);
    // The first frame contains the start calls; clearing leaves a plain frame, and its 0.02 s
    // fills exactly one fixed step.
    order.clear();
    h.step(1, 0.02f);
    EXPECT_EQ(order,
              (std::vector<std::string>{"input", "fixed", "update", "task", "late", "messages"}));
}
