/*
 * Runs coroutine tasks on a stepped world and pins down the frame in which each part of a task
 * runs. Helper coroutines and lambdas write frame numbers or step names into vectors owned by the
 * test, so those vectors must live for as long as the harness is stepped. The part before a task's
 * first wait runs inside startTask, and later parts run during h.step(). The tests compare the
 * vectors between steps to show when a task resumed, ended or was dropped with its owner.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/testing/harness.h"

using namespace tavrin;

namespace {

class Owner : public Component {};

// Appends the frame number at each resume point.
Task frames(std::vector<std::int64_t>& out, int count) {
    out.push_back(World::current().time().frameCount);
    for (int i = 0; i < count; ++i) {
        co_await nextFrame();
        out.push_back(World::current().time().frameCount);
    }
}

// Pushes nothing until the wait is over, so an empty vector means the task is still waiting.
Task wait(std::vector<std::int64_t>& out, float s) {
    co_await seconds(s);
    out.push_back(World::current().time().frameCount);
}

// The flag cannot wake a waiting task by itself; the change is noticed through isDone() during a
// later step.
struct Operation {
    bool done = false;
    bool isDone() const { return done; }
};

}  // namespace

TEST(FrameTask, FirstStepRunsAtOnceThenOnePerFrame) {
    test::Harness h;
    auto& owner = h.world().createObject().addComponent<Owner>();
    std::vector<std::int64_t> seen;
    h.step();  // frame 1
    TaskHandle t = startTask(owner, frames(seen, 3));
    EXPECT_EQ(seen, (std::vector<std::int64_t>{1}));
    h.step(5);
    // With count 3 the resumes fall in frames 2, 3 and 4, so the last two of the five steps find
    // the task finished.
    EXPECT_EQ(seen, (std::vector<std::int64_t>{1, 2, 3, 4}));
    EXPECT_TRUE(t.isDone());
}

TEST(FrameTask, SecondsWaitCountsFrameTime) {
    struct Case {
        float wait, delta;
        std::int64_t expectedFrame;
    };
    const Case cases[] = {
        {0.1f, 0.05f, 2},  // 0.05, 0.10
        {0.1f, 0.03f, 4},  // 0.03 .. 0.12
        {0.0f, 0.05f, 1},  // never in the frame it started
        {1.0f, 0.1f, 10},  // ten steps of 0.1 reach 1.0 despite rounding
    };
    for (const Case& c : cases) {
        test::Harness h;
        auto& owner = h.world().createObject().addComponent<Owner>();
        std::vector<std::int64_t> seen;
        // Starting at frame 0 makes the recorded frame equal to the number of steps waited. With
        // steps of 0.03, three give 0.09, short of 0.1, and the fourth gives 0.12.
        startTask(owner, wait(seen, c.wait));  // at frame 0
        h.step(20, c.delta);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0], c.expectedFrame) << c.wait << " s at " << c.delta;
    }
}

TEST(FrameTask, AwaitingOperationsAndOtherTasks) {
    test::Harness h;
    auto& owner = h.world().createObject().addComponent<Owner>();
    auto op = std::make_shared<Operation>();
    std::vector<std::string> steps;
    // A coroutine lambda's captures stay in the closure object, not in the coroutine frame. Both
    // closures are therefore named locals that outlive the steps; a temporary would leave the
    // resumed body reading destroyed captures.
    auto inner = [&]() -> Task {
        steps.push_back("inner start");
        co_await nextFrame();
        steps.push_back("inner end");
    };
    auto outer = [&]() -> Task {
        co_await op;
        steps.push_back("op done");
        co_await inner();
        steps.push_back("after inner");
        auto ready = std::make_shared<Operation>(Operation{true});
        co_await ready;  // already done: no frame passes
        steps.push_back("ready");
    };
    startTask(owner, outer());
    h.step(3);
    EXPECT_TRUE(steps.empty());
    op->done = true;
    h.step();
    // One step goes from the finished operation straight into inner, up to its first wait. The
    // next step ends inner and carries outer on through the ready operation in the same frame.
    EXPECT_EQ(steps, (std::vector<std::string>{"op done", "inner start"}));
    h.step();
    EXPECT_EQ(steps, (std::vector<std::string>{"op done", "inner start", "inner end", "after inner",
                                               "ready"}));
}

TEST(FrameTask, StopsWithItsOwnerAndDestroysItsState) {
    for (const bool destroy : {false, true}) {
        test::Harness h;
        auto& owner = h.world().createObject().addComponent<Owner>();
        // The count is 1 here and 2 while the coroutine frame holds its copy, so a return to 1
        // proves the frame is gone.
        auto alive = std::make_shared<int>(0);
        std::vector<std::int64_t> seen;
        // The token is a parameter, so the coroutine frame holds the copy.
        auto task = [&](std::shared_ptr<int> /*token*/) -> Task {
            for (;;) {
                co_await nextFrame();
                seen.push_back(World::current().time().frameCount);
            }
        };
        startTask(owner, task(alive));
        h.step(2);
        if (destroy)
            owner.gameObject().destroy();
        else
            owner.setEnabled(false);
        // A task still alive would append 3, 4 and 5 here.
        h.step(3);
        if (!destroy) {
            owner.setEnabled(true);  // re-enabling does not revive stopped tasks
            h.step(2);
        }
        EXPECT_EQ(seen, (std::vector<std::int64_t>{1, 2}));
        EXPECT_EQ(alive.use_count(), 1) << "the coroutine frame was destroyed";
    }
}

TEST(FrameTask, SurvivesSceneLoadsWithItsOwner) {
    test::Harness h;
    auto& keeper = h.world().createObject("Keeper");
    h.world().dontDestroyOnLoad(keeper);
    auto& owner = keeper.addComponent<Owner>();
    auto& doomedOwner = h.world().createObject("Doomed").addComponent<Owner>();
    std::vector<std::int64_t> kept, lost;
    startTask(owner, frames(kept, 5));
    startTask(doomedOwner, frames(lost, 5));
    h.step();
    // Both tasks ask for five resumes, so neither runs out by itself. The load begins after frame
    // 1, and the doomed task gets no entry for frame 2.
    h.world().beginSingleLoad("Next");
    h.step(2);
    EXPECT_EQ(kept, (std::vector<std::int64_t>{0, 1, 2, 3}));
    EXPECT_EQ(lost, (std::vector<std::int64_t>{0, 1}));
}

TEST(FrameTask, ErrorEndsTheTaskAndIsReportedOnce) {
    test::Harness h;
    auto& owner = h.world().createObject().addComponent<Owner>();
    auto failing = []() -> Task {
        co_await nextFrame();
        throw std::runtime_error("task failed");
    };
    // The exception leaves failing during its second part and passes through the co_await into
    // outer, yet the two nested tasks must produce a single report.
    auto outer = [&]() -> Task { co_await failing(); };
    TaskHandle t = startTask(owner, outer());
    h.step(3);
    EXPECT_TRUE(t.isDone());
    const auto ex = h.messagesOf(log::Kind::Exception);
    ASSERT_EQ(ex.size(), 1u);
    EXPECT_EQ(ex[0].condition, "std::runtime_error: task failed");
}

TEST(FrameTask, StartingOnAnInactiveOwnerIsAnError) {
    test::Harness h;
    auto& owner = h.world().createObject().addComponent<Owner>();
    owner.setEnabled(false);
    std::vector<std::int64_t> seen;
    EXPECT_THROW(startTask(owner, frames(seen, 1)), std::logic_error);
    // The body of frames would push a number at once, so an empty vector shows that it never
    // began.
    EXPECT_TRUE(seen.empty());
}

namespace elsewhere {
struct Download {
    bool done = false;
    bool isDone() const { return done; }
};
}  // namespace elsewhere

TEST(FrameTask, AwaitsSharedOperationsOfAnyNamespace) {
    test::Harness h;
    auto& owner = h.world().createObject().addComponent<Owner>();
    auto download = std::make_shared<elsewhere::Download>();
    bool resumed = false;
    auto task = [&]() -> Task {
        co_await download;  // an lvalue shared operation from another namespace
        resumed = true;
    };
    startTask(owner, task());
    h.step(2);
    EXPECT_FALSE(resumed);
    download->done = true;
    h.step();
    EXPECT_TRUE(resumed);
}
