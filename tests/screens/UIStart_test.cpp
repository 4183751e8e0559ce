// The start screen of the example's first scene: its day count from the registration stamp,
// its fades and its single GameBeginShow.
#include "screens/UIStart.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "core/LogManager.h"
#include "tests/screens/FirstSceneFixture.h"
#include "update/UILoading.h"

using namespace tavrin;
using std::chrono::system_clock;

namespace {

// 2026-12-24 01:30:00 universal time.
const system_clock::time_point kNow = system_clock::from_time_t(1798075800);

// The process's time zone for one test.
class TimeZone {
public:
    explicit TimeZone(const char* tz) {
        // The old value is copied into a string because the pointer from getenv may become invalid
        // once setenv changes the variable.
        if (const char* old = std::getenv("TZ")) previous_ = old;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~TimeZone() {
        if (previous_)
            ::setenv("TZ", previous_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    // Empty when TZ was not set at all, so the destructor can tell restoring a value from removing
    // the variable.
    std::optional<std::string> previous_;
};

class UIStartTest : public test::FirstSceneTest {
protected:
    UIStartTest() : zone("Asia/Shanghai") {
        // The fixed clock and the zone are both in place before the scene loads, since members are
        // initialised ahead of the constructor body.
        UIStart::now = [] { return kNow; };
        loadFirstScene();
    }
    ~UIStartTest() override { UIStart::now = &system_clock::now; }

    UIStart& start() { return *find<UIStart>(); }
    std::string day() { return start().txtDay->text; }
    // Shanghai is 8 hours ahead of universal time, so the local stamp is 1798075800 + 28800 =
    // 1798104600.
    static constexpr std::int64_t kLocalNow = 1798075800 + 8 * 3600;

    TimeZone zone;
};

// The stamp already contains the zone offset, so GetTime must not add it again: 01:30 universal
// time is stored as 09:30 and reads back as 09:30. For the same reason 0 reads as midnight in
// 1970, not as 08:00.
TEST_F(UIStartTest, TimeStampIsLocalWallClockAndGetTimeReadsItBack) {
    EXPECT_EQ(UIStart::GetTimeStamp(), std::to_string(kLocalNow));
    const DateTime wall{2026, 12, 24, 9, 30, 0, 0};
    EXPECT_EQ(UIStart::GetTime(kLocalNow, false), wall);
    DateTime withMillis = wall;
    withMillis.millisecond = 250;
    // With the flag true the number is in milliseconds, and the remainder of 250 ends up in the
    // millisecond field.
    EXPECT_EQ(UIStart::GetTime(kLocalNow * 1000 + 250, true), withMillis);
    EXPECT_EQ(UIStart::GetTime(0, false), (DateTime{1970, 1, 1, 0, 0, 0, 0}));
}

TEST_F(UIStartTest, DayCountFromTheRegistrationStamp) {
    struct Case {
        std::string stored;
        const char* day;
    };
    const auto ago = [](double days) {
        return std::to_string(kLocalNow - static_cast<std::int64_t>(days * 86400));
    };
    // The day shown is the number of whole days passed plus one: 0.99 days is 85,536 s and still
    // day 1, while 2.5 days gives day 3. A stamp three days in the future would count below one
    // and is shown as day 1.
    for (const Case& c : {Case{ago(0), "1"}, Case{ago(0.99), "1"}, Case{ago(1), "2"},
                          Case{ago(2.5), "3"}, Case{ago(-3), "1"}}) {
        SCOPED_TRACE(c.stored);
        storage::settings().setString(UIStart::kRegisterKey, c.stored);
        start().FadeIn(0.5f);
        EXPECT_EQ(day(), c.day);
        EXPECT_EQ(storage::settings().getString(UIStart::kRegisterKey), c.stored);
    }
}

TEST_F(UIStartTest, FirstFadeInRegistersTheStamp) {
    // An empty stamp and an absent one both count as not registered: FadeIn writes the current
    // local stamp, which makes it day 1.
    for (const char* stored : std::initializer_list<const char*>{"", nullptr}) {
        SCOPED_TRACE(stored ? "empty" : "absent");
        if (stored)
            storage::settings().setString(UIStart::kRegisterKey, stored);
        else
            storage::settings().deleteKey(UIStart::kRegisterKey);
        start().FadeIn(0.5f);
        EXPECT_EQ(storage::settings().getString(UIStart::kRegisterKey), std::to_string(kLocalNow));
        EXPECT_EQ(day(), "1");
    }
}

TEST_F(UIStartTest, AnUnreadableStampShowsDayOneAndIsKept) {
    // The whole string has to be a number. Taking just the leading 12 as the stamp would show day
    // 20812.
    storage::settings().setString(UIStart::kRegisterKey, "12a");
    start().FadeIn(0.5f);
    EXPECT_EQ(day(), "1");
    EXPECT_EQ(storage::settings().getString(UIStart::kRegisterKey), "12a");
    EXPECT_NE(storage::readAll(LogManager::logPath()).find("registerTimeStamp"), std::string::npos);
    const double began = now();
    EXPECT_NEAR(stepUntil([&] { return count(GameEvent::GameBeginShow) > 0; }, 3) - began, 2.0,
                0.06)
        << "the screen still goes on to the game";
}

TEST_F(UIStartTest, FadesInHoldsFadesOutAndBeginsOnceEvenWhenFadedInTwice) {
    UIStart& s = start();
    Handle<UIStart> handle(&s);
    s.FadeIn(0.5f);
    step();
    const double began = now();
    // Restarts from opacity 0, so the times below count from this call and not from the first one.
    s.FadeIn(0.5f);  // again: the first fade is replaced, not doubled
    EXPECT_EQ(s.bg->color.a, 0);
    stepFor(0.25);
    EXPECT_GT(s.bg->color.a, 0.2f);
    EXPECT_LT(s.bg->color.a, 1);
    EXPECT_EQ(s.txtDay->color.a, s.bg->color.a) << "all four graphics share one opacity";
    // 0.55 s after the restart, just past the 0.5 s fade-in.
    stepFor(0.3);
    EXPECT_FLOAT_EQ(s.imgDesc2->color.a, 1);
    EXPECT_EQ(find<UILoading>(), nullptr) << "the loading screen goes when the fade-in ends";
    stepFor(0.9);  // 1.45 s: still shown
    EXPECT_FLOAT_EQ(s.imgDesc1->color.a, 1);
    const double shown = stepUntil([&] { return count(GameEvent::GameBeginShow) > 0; }, 3);
    // 0.5 s of fade-in, shown until 1.5 s, then 0.5 s of fade-out. The screen is destroyed by
    // then, so the reference s must not be used any more.
    EXPECT_NEAR(shown - began, 2.0, 0.06);
    EXPECT_FALSE(handle);
    // Leaves time for a second GameBeginShow, which the replaced first fade would raise if it were
    // still running.
    stepFor(3);
    EXPECT_EQ(count(GameEvent::GameBeginShow), 1);
    EXPECT_EQ(count(GameEvent::Loading), 1) << "one farewell of the loading screen";
}

}  // namespace
