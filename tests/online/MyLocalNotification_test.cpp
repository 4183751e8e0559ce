/*
 * Checks that reminders set through the static setters of MyLocalNotification become the right
 * recorded notifications once RunAndroidNotificationMessage is called. A test sets texts and
 * seconds, fixes the wall clock where a daily reminder matters, runs the scheduling, then reads
 * the recording service in the fixture's services. That service is read in two ways: as a log of
 * calls, through scheduled(), or as what is still pending under an id. The settings are static and
 * would outlive a test, so the fixture resets them on both sides of each one.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/SingleTon.h"
#include "lua/LuaManager.h"
#include "online/MyLocalNotification.h"
#include "tests/app/GameServicesFixture.h"

using namespace tavrin;
using notify::Notification;
using notify::RecordingNotifications;

namespace {

class MyLocalNotificationTest : public ::testing::Test {
protected:
    void SetUp() override { MyLocalNotification::Reset(); }
    void TearDown() override { MyLocalNotification::Reset(); }

    // Fixes the time of day that daily delays are counted from. The lambda captures by value
    // because it is called after this function has returned.
    void at(int hour, int minute, int second) {
        MyLocalNotification::setWallClock([=] {
            return MyLocalNotification::TimeOfDay{hour, minute, second};
        });
    }
    // The log mixes schedules and cancels as alternatives of one variant; this keeps the
    // schedules, in call order.
    std::vector<Notification> scheduled() const {
        std::vector<Notification> out;
        for (const auto& call : services.notifications.calls())
            if (const auto* n = std::get_if<Notification>(&call)) out.push_back(*n);
        return out;
    }

    test::GameServices services;
};

TEST_F(MyLocalNotificationTest, DailyRemindersAreDueAtTheNextOccurrenceOfTheirHour) {
    struct Case {
        int h, m, s;
        std::int64_t noonMs, nineMs;
    };
    const std::int64_t hourMs = 3'600'000;
    // A daily delay runs to the next noon or nine o'clock strictly after now. At 8:30:00 that is
    // 3.5 h and 0.5 h. At exactly 12:00:00 noon counts as passed, so it is a full 24 h away, and
    // nine is 21 h away. At 23:59:59 the last second of the day is added to 12 h and 9 h.
    const Case cases[] = {
        {8, 30, 0, 3 * hourMs + hourMs / 2, hourMs / 2},
        {12, 0, 0, 24 * hourMs, 21 * hourMs},
        {9, 0, 0, 3 * hourMs, 24 * hourMs},
        {0, 0, 0, 12 * hourMs, 9 * hourMs},
        {23, 59, 59, 12 * hourMs + 1000, 9 * hourMs + 1000},
        {12, 0, 1, 24 * hourMs - 1000, 21 * hourMs - 1000},
        {11, 59, 59, 1000, 21 * hourMs + 1000},
    };
    // Both settings survive a run, so each pass of the loop schedules ids 4 and 5 again, and
    // pending() has to give the newest entry.
    MyLocalNotification::SetNewDayMessage(1, "new day");
    MyLocalNotification::SetMiniGameMessage(1, "park");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.h << ":" << c.m << ":" << c.s);
        at(c.h, c.m, c.s);
        MyLocalNotification::RunAndroidNotificationMessage();
        // Id 4 is the noon reminder with the mini game text, id 5 the nine o'clock one with the
        // new day text.
        const auto noon = services.notifications.pending(4);
        const auto nine = services.notifications.pending(5);
        ASSERT_TRUE(noon && nine);
        EXPECT_EQ(noon->delayMs, c.noonMs);
        EXPECT_EQ(nine->delayMs, c.nineMs);
        EXPECT_EQ(noon->repeatIntervalMs, 86'400'000);
        EXPECT_EQ(nine->repeatIntervalMs, 86'400'000);
    }
}

TEST_F(MyLocalNotificationTest, EachDailyReminderIsSwitchedByItsOwnSetter) {
    at(8, 30, 0);
    MyLocalNotification::SetNewDayMessage(1, "a new day");
    MyLocalNotification::RunAndroidNotificationMessage();
    ASSERT_EQ(scheduled().size(), 1u);
    EXPECT_EQ(scheduled()[0].id, 5);
    EXPECT_EQ(scheduled()[0].text, "a new day");

    // Removes the first run's reminder, so that the single pending entry below can come from the
    // second run alone.
    services.notifications.cancel(5);
    MyLocalNotification::SetNewDayMessage(0, "a new day");
    // The number is a switch here, not a delay or a count: 3 turns the reminder on just as 1 does,
    // and 0 leaves it out even with a text given.
    MyLocalNotification::SetMiniGameMessage(3, "the park");
    MyLocalNotification::RunAndroidNotificationMessage();
    ASSERT_EQ(services.notifications.pending().size(), 1u);
    ASSERT_TRUE(services.notifications.pending(4));
    EXPECT_EQ(services.notifications.pending(4)->text, "the park");
}

TEST_F(MyLocalNotificationTest, OneShotReminderUsesItsSecondsTextAndTheCommonLook) {
    MyLocalNotification::SetFoodMessage(600, "菜品");
    MyLocalNotification::RunAndroidNotificationMessage();
    const auto all = scheduled();
    ASSERT_EQ(all.size(), 1u);
    const Notification& n = all[0];
    EXPECT_EQ(n.id, 3);
    EXPECT_EQ(n.delayMs, 600'000);
    // A one-shot carries no repeat interval, where the daily reminders carry 86,400,000 ms.
    EXPECT_FALSE(n.repeatIntervalMs);
    EXPECT_EQ(n.text, "菜品");
    EXPECT_EQ(n.title, "Tavrin");
    EXPECT_EQ(n.channel, "default");
    // The extra parentheses keep the macro from splitting the braced colour at its commas.
    EXPECT_EQ(n.look.background, (notify::Look::Rgba{255, 68, 68, 255}));
    EXPECT_TRUE(n.look.sound && n.look.vibration && n.look.lights);
    EXPECT_EQ(n.look.bigIcon, "");
    EXPECT_EQ(n.look.soundName, "");
}

TEST_F(MyLocalNotificationTest, TheTitleIsTheAppsDisplayNameFromTheDeploymentSettings) {
    // Changes a copy of the current settings, so the other deployment values stay as they were.
    Deployment settings = Deployment::current();
    settings.appName = "民宿物语";
    Deployment::set(settings);
    MyLocalNotification::SetFoodMessage(60, "菜品");
    MyLocalNotification::SetNewDayMessage(1, "新的一天");
    MyLocalNotification::RunAndroidNotificationMessage();
    const auto all = scheduled();
    ASSERT_EQ(all.size(), 2u);
    for (const Notification& n : all) EXPECT_EQ(n.title, "民宿物语") << n.id;
}

// Of 5, 0 and -7 seconds just the first is scheduled, as id 1 after 5000 ms; zero and negative
// values mean no reminder.
TEST_F(MyLocalNotificationTest, OneShotRemindersByIdSkippingThoseNotAboveZero) {
    MyLocalNotification::SetCustomerMessage(5, "guest");
    MyLocalNotification::SetPigBankMessage(0, "pig");
    MyLocalNotification::SetFoodMessage(-7, "food");
    MyLocalNotification::RunAndroidNotificationMessage();
    const auto all = scheduled();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].id, 1);
    EXPECT_EQ(all[0].text, "guest");
    EXPECT_EQ(all[0].delayMs, 5000);
}

TEST_F(MyLocalNotificationTest, DelaysBeyondThe32BitMillisecondRangeStayExact) {
    // 2,147,484 is the smallest number of seconds whose milliseconds no longer fit in 32 bits:
    // 2,147,484,000 against a maximum of 2,147,483,647. The seconds must be widened before they
    // are multiplied by 1000.
    MyLocalNotification::SetPigBankMessage(2'147'484, "pig");
    MyLocalNotification::SetCustomerMessage(2'147'483'647, "guest");
    MyLocalNotification::RunAndroidNotificationMessage();
    EXPECT_EQ(services.notifications.pending(2)->delayMs, 2'147'484'000);
    EXPECT_EQ(services.notifications.pending(1)->delayMs, 2'147'483'647'000);
}

TEST_F(MyLocalNotificationTest, CreatingTheComponentCancelsAllFiveIds) {
    // Id 6 lies outside the component's range and shows that it cancels id by id rather than
    // clearing everything.
    for (int id = 1; id <= 6; ++id)
        services.notifications.scheduleOnce(id, "old", "old run", 1000, "default");
    // No frame is stepped afterwards, so the cancels have to happen while the component is being
    // added.
    services.harness.world().createObject("Notify").addComponent<MyLocalNotification>();
    std::vector<int> cancelled;
    for (const auto& call : services.notifications.calls())
        if (const auto* c = std::get_if<RecordingNotifications::Cancel>(&call))
            cancelled.push_back(c->id);
    EXPECT_EQ(cancelled, (std::vector<int>{1, 2, 3, 4, 5}));
    ASSERT_EQ(services.notifications.pending().size(), 1u);
    EXPECT_TRUE(services.notifications.pending(6)) << "other ids are left alone";
}

TEST_F(MyLocalNotificationTest, ScriptsSetAndScheduleTheReminders) {
    script::Vm& vm = *SingleTon<LuaManager>::Instance()->luaEnv;
    at(8, 30, 0);
    vm.run(R"(
        local n = tavrin.MyLocalNotification
        n.SetPigBankMessage(90, "满了")
        n.SetNewDayMessage(1, "早")
        n.NotificationMessage("ignored", 9, true)
        n.RunAndroidNotificationMessage())");
    // The two entries are the one-shot with id 2 and the daily one with id 5; the script's
    // NotificationMessage call schedules nothing.
    ASSERT_EQ(services.notifications.pending().size(), 2u);
    EXPECT_EQ(services.notifications.pending(2)->delayMs, 90'000);
    EXPECT_EQ(services.notifications.pending(5)->text, "早");
    vm.run("tavrin.MyLocalNotification.CleanNotifications()");
    EXPECT_TRUE(services.notifications.pending().empty());
}

}  // namespace
