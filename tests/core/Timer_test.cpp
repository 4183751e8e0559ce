/*
 * Runs timers frame by frame with chosen deltas and notes the frame number of each firing. A timer
 * adds up the deltas until they reach its delay, then fires from a walk over one list shared by
 * the whole process. Much of what is pinned concerns that walk: what happens to the entries behind
 * a callback that clears, schedules or throws. Most deltas are binary fractions such as 0.25 and
 * 0.5, so the sums are exact and the firing frames certain.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "core/Timer.h"
#include "engine/scene/game_object.h"
#include "engine/testing/harness.h"

using namespace tavrin;

namespace {

// Entries are class-level: every test starts and ends with an empty list.
class TimerTest : public ::testing::Test {
protected:
    TimerTest() { Timer::ClearTimers(); }
    ~TimerTest() override { Timer::ClearTimers(); }

    // Steps one frame at a time and records, per callback name, the frames it fired in.
    void frames(int count, float delta) {
        for (int i = 0; i < count; ++i) {
            // The number goes up before the step, so a callback fired by the first step records 1.
            ++frame;
            h.step(1, delta);
        }
    }
    // The callback keeps a reference to the vector, which must therefore outlive every frame in
    // which the entry can still fire.
    Timer::Callback recorder(std::vector<int>& firings) {
        return [this, &firings] { firings.push_back(frame); };
    }

    test::Harness h;
    int frame = 0;
};

TEST(TimerTags, TheFirstTagOfTheProcessIs1001AndNoneIsReused) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: no tag handed out yet
    // The child exits with 0 only if the three tags match. The third is 1003 although the list was
    // cleared before it, so clearing does not set the numbering back.
    EXPECT_EXIT(
        {
            test::Harness h;
            const int first = Timer::SetTimeout(1, [] {});
            const int second = Timer::SetInterval(
                1, [] {}, 0);
            Timer::ClearTimers();
            const int third = Timer::SetTimeout(1, [] {});
            std::fprintf(stderr, "tags %d %d %d\n", first, second, third);
            std::exit(first == 1001 && second == 1002 && third == 1003 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "tags 1001 1002 1003");
}

TEST_F(TimerTest, ATimeoutFiresOnceOnTheFrameWhoseDeltasReachItsDelay) {
    std::vector<int> fired, other;
    const int tag = Timer::SetTimeout(1.0f, recorder(fired));
    const int keep = Timer::SetInterval(10.0f, recorder(other), 0);
    frames(3, 0.25f);
    EXPECT_TRUE(fired.empty());
    ASSERT_NE(Timer::GetTimer(tag), nullptr);
    // tm counts upwards: three frames of 0.25 give 0.75. The fourth reaches 1.0 and fires, while
    // the interval kept beside it stands at 7 * 0.25 = 1.75 at the end.
    EXPECT_FLOAT_EQ(Timer::GetTimer(tag)->tm, 0.75f);
    frames(4, 0.25f);
    EXPECT_EQ(fired, std::vector<int>{4});
    EXPECT_EQ(Timer::GetTimer(tag), nullptr);
    Timer::ClearTimer(tag);  // finished: nothing else is touched
    ASSERT_NE(Timer::GetTimer(keep), nullptr);
    EXPECT_FLOAT_EQ(Timer::GetTimer(keep)->tm, 1.75f);
}

TEST_F(TimerTest, AnIntervalCountsDownAndLeavesTheListBeforeItsLastFiring) {
    struct Seen {
        int frame;
        bool listed;
        int count;
    };
    std::vector<Seen> seen;
    int tag = 0;
    // The callback reads tag through a reference. That works because it first runs in a later
    // frame, after the assignment here is done.
    tag = Timer::SetInterval(
        1.0f,
        [&] {
            const auto entry = Timer::GetTimer(tag);
            seen.push_back({frame, entry != nullptr, entry ? entry->count : 0});
        },
        3);
    EXPECT_EQ(Timer::ScheduledCount(), 1u);
    // With deltas of 0.5 the interval is reached in frames 2, 4 and 6. The count is lowered before
    // the callback runs, so it sees 2, then 1, and at the last firing no entry at all.
    frames(10, 0.5f);
    EXPECT_EQ(Timer::ScheduledCount(), 0u);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].frame, 2);
    EXPECT_EQ(seen[1].frame, 4);
    EXPECT_EQ(seen[2].frame, 6);
    EXPECT_TRUE(seen[0].listed);
    EXPECT_EQ(seen[0].count, 2);
    EXPECT_EQ(seen[1].count, 1);
    EXPECT_FALSE(seen[2].listed);
    EXPECT_EQ(Timer::GetTimer(tag), nullptr);
}

TEST_F(TimerTest, TheTimePastTheIntervalCarriesOverToTheNextFiring) {
    std::vector<int> fired;
    Timer::SetInterval(1.0f, recorder(fired), 0);
    frames(8, 0.75f);
    // The sum is 1.5 in frame 2 and keeps 0.5, then 1.25 in frame 3 and keeps 0.25, then exactly
    // 1.0 in frame 4 and keeps nothing. Frame 5 reaches only 0.75, and the pattern starts again.
    EXPECT_EQ(fired, (std::vector<int>{2, 3, 4, 6, 7, 8}));
}

TEST_F(TimerTest, RepeatsAndShortIntervalsFireAtMostOncePerFrame) {
    struct Case {
        float interval;
        int times;
        float delta;
    };
    // A count of 0 or below repeats without end. Intervals shorter than the frame, zero or
    // negative still fire once per frame, with no catching up within it.
    const Case cases[] = {
        {0.5f, 0, 0.5f},      {0.5f, -1, 0.5f},      {0.01f, 0, 1.0f / 60},
        {0.0f, 0, 1.0f / 60}, {-1.0f, 0, 1.0f / 60}, {0.01f, 5, 1.0f / 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "interval " << c.interval << " times " << c.times);
        std::vector<int> fired;
        // The frame number runs on across the cases, so firings are checked relative to where each
        // case began.
        const int start = frame;
        const int tag = Timer::SetInterval(c.interval, recorder(fired), c.times);
        frames(10, c.delta);
        const int expected = c.times > 0 ? c.times : 10;
        ASSERT_EQ(fired.size(), static_cast<std::size_t>(expected));
        for (int i = 0; i < expected; ++i) EXPECT_EQ(fired[i], start + 1 + i);
        EXPECT_EQ(Timer::GetTimer(tag) != nullptr, c.times <= 0);
        Timer::ClearTimer(tag);
        frames(2, c.delta);
        EXPECT_EQ(fired.size(), static_cast<std::size_t>(expected));
    }
}

TEST_F(TimerTest, ClearingItselfSkipsTheNextEntryForThatFrameOnly) {
    std::vector<int> self, next;
    int tag = 0;
    tag = Timer::SetInterval(
        0.5f,
        [&] {
            self.push_back(frame);
            Timer::ClearTimer(tag);
        },
        0);
    Timer::SetInterval(0.5f, recorder(next), 0);
    // Both entries are due in frame 1. The first removes itself during the walk, which costs the
    // one behind it its turn, so that one fires in frames 2 and 3 only.
    frames(3, 0.5f);
    EXPECT_EQ(self, std::vector<int>{1});
    EXPECT_EQ(next, (std::vector<int>{2, 3}));
}

TEST_F(TimerTest, ClearTimersInsideACallbackEndsTheWalk) {
    std::vector<int> after, later;
    Timer::SetTimeout(0.5f, [] { Timer::ClearTimers(); });
    Timer::SetTimeout(0.5f, recorder(after));
    frames(2, 0.5f);
    EXPECT_TRUE(after.empty());
    // Scheduled after the clearing, to show that the cut-off walk leaves the list usable.
    Timer::SetTimeout(0.5f, recorder(later));
    frames(1, 0.5f);
    EXPECT_EQ(later, std::vector<int>{3});
}

TEST_F(TimerTest, AnEntryScheduledByACallbackIsServedInTheSameWalk) {
    std::vector<int> first, scheduled;
    Timer::SetTimeout(0.5f, [&] {
        first.push_back(frame);
        Timer::SetTimeout(0.5f, recorder(scheduled));
    });
    // The new entry joins the end of the list while the walk is under way and still receives this
    // frame's 0.5, which is its whole delay.
    frames(3, 0.5f);
    EXPECT_EQ(first, std::vector<int>{1});
    EXPECT_EQ(scheduled, std::vector<int>{1});
}

TEST_F(TimerTest, NoTimeAccruesWhileTheAppIsPaused) {
    std::vector<int> fired;
    const int tag = Timer::SetTimeout(1.0f, recorder(fired));
    frames(2, 0.25f);
    h.pause();
    frames(3600, 0.25f);  // a minute and more away: no frame runs, no step is taken
    EXPECT_FLOAT_EQ(Timer::GetTimer(tag)->tm, 0.5f);
    h.resume();  // the restarted task takes its first step at once, with the last delta
    EXPECT_FLOAT_EQ(Timer::GetTimer(tag)->tm, 0.75f);
    EXPECT_TRUE(fired.empty());
    // The counter also rose during the paused calls, so the expected frame is taken from here. The
    // sum is 0.75, and one more delta of 0.25 reaches 1.0.
    const int resumedAt = frame;
    frames(2, 0.25f);
    EXPECT_EQ(fired, std::vector<int>{resumedAt + 1});
}

TEST_F(TimerTest, AFailingCallbackIsReportedOnceAndTickingGoesOn) {
    std::vector<int> failing, after;
    Timer::SetTimeout(0.5f, [&] {
        failing.push_back(frame);
        throw std::runtime_error("callback failed");
    });
    Timer::SetInterval(0.5f, recorder(after), 0);
    frames(3, 0.5f);
    EXPECT_EQ(failing, std::vector<int>{1}) << "its bookkeeping was done before it ran";
    EXPECT_EQ(after, (std::vector<int>{2, 3})) << "not served in the failing frame";
    // One report for three frames: had the timeout still been listed after throwing, it would have
    // failed again in frames 2 and 3.
    const auto errors = h.messagesOf(log::Kind::Exception);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].condition, "std::runtime_error: callback failed");
}

TEST_F(TimerTest, TheTickingNodeSurvivesSceneLoadsAndComesBackWhenGone) {
    std::vector<int> fired, again;
    Timer::SetTimeout(1.0f, recorder(fired));
    frames(1, 0.5f);
    GameObject* node = h.world().find("TimerNode");
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->getComponent<Timer>(), nullptr);
    // Half of the delay passes before the scene change and half after it, so firing in frame 2
    // needs both the node and the time gathered so far to survive.
    h.world().beginSingleLoad("Next");
    frames(1, 0.5f);
    EXPECT_EQ(fired, std::vector<int>{2});

    h.world().find("TimerNode")->destroy();
    frames(1, 0.5f);
    // One frame has passed without the node. A timeout scheduled now must still fire in the very
    // next frame, number 4.
    Timer::SetTimeout(0.5f, recorder(again));
    frames(2, 0.5f);
    EXPECT_EQ(again, std::vector<int>{4});
    EXPECT_NE(h.world().find("TimerNode"), nullptr);
}

}  // namespace
