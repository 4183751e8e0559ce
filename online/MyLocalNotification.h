#pragma once
// The game's reminders as local notifications: three one-shot reminders whose delays the
// scripts set, and two daily ones at 12:00 and 9:00. Creating the component cancels every
// reminder, so those of an earlier run do not fire while the game runs again.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/scene/component.h"

class MyLocalNotification : public tavrin::Component {
public:
    struct TimeOfDay {
        int hour = 0, minute = 0, second = 0;
    };
    // The device's local time of day; replaceable so tests choose the hour.
    using WallClock = std::function<TimeOfDay()>;

    static constexpr int hour12 = 12;
    static constexpr int hour9 = 9;
    static constexpr std::int64_t kDayMs = 86'400'000;

    void awake() override;

    static void SetCustomerMessage(int second, const std::string& desc);
    static void SetPigBankMessage(int second, const std::string& desc);
    static void SetFoodMessage(int second, const std::string& desc);
    static void SetNewDayMessage(int second, const std::string& desc);
    static void SetMiniGameMessage(int second, const std::string& desc);
    // Schedules every reminder that is on.
    static void RunAndroidNotificationMessage();
    // Cancels notifications 1 to 5.
    static void CleanNotifications();
    // Kept for the scripts; schedules nothing.
    static void NotificationMessage(const std::string& message, int hour, bool isRepeatDay);

    // Milliseconds from `now` to the next `hour`:00:00; a full day when it is that time now.
    static std::int64_t delayToNextHour(int hour, TimeOfDay now);

    static void setWallClock(WallClock clock);
    // Every setting back to its default (all reminders off) and the real clock.
    static void Reset();
};
