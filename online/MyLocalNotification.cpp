/*
 * Holds the texts and numbers of the reminders and hands them to the notification service. The
 * setters only replace entries in one process-wide Settings object; nothing is scheduled until
 * RunAndroidNotificationMessage reads it, so the setters have to be called first, and a later
 * change needs another run. The fixed ids 1 to 5 let CleanNotifications cancel reminders without
 * any record of what was scheduled.
 */
#include "online/MyLocalNotification.h"

#include <ctime>

#include "app/Deployment.h"
#include "engine/notify/notify.h"
#include "engine/services/services.h"

namespace {

constexpr const char* kChannel = "default";

// The title every reminder shows: the app's display name.
const std::string& title() {
    return Deployment::current().appName;
}

struct Reminder {
    // For the one-shot reminders this is the delay in seconds; for the two daily ones only its
    // sign counts, as an on switch. Zero or less means off.
    int second = 0;
    std::string desc;
};

struct Settings {
    Reminder customer{0, "XX已经到店啦，快去招待一下吧~"};
    Reminder pigBank{0, "存钱罐已经塞不下啦！"};
    Reminder food{0, "研发体力满了，研发点新菜品吧~"};
    Reminder newDay{0, "新的一天开始了！该开门营业了！"};
    Reminder miniGame{0, "游乐园奖励记得领取哟~"};
};

Settings& settings() {
    static Settings s;
    return s;
}

MyLocalNotification::TimeOfDay localTimeOfDay() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_hour, local.tm_min, local.tm_sec};
}

MyLocalNotification::WallClock& wallClock() {
    static MyLocalNotification::WallClock clock = localTimeOfDay;
    return clock;
}

tavrin::notify::Look look() {
    tavrin::notify::Look l;
    l.background = {255, 68, 68, 255};
    l.sound = l.vibration = l.lights = true;
    return l;
}

void scheduleOnce(int id, const Reminder& r) {
    if (r.second <= 0) return;
    // 64-bit milliseconds: the whole range of the seconds setting stays exact.
    tavrin::Services::notificationService().scheduleOnce(
        id, title(), r.desc, static_cast<std::int64_t>(r.second) * 1000, kChannel, look());
}

void scheduleDaily(int id, int hour, const std::string& text) {
    // The first pair of parentheses fetches the stored clock, the second asks it for the time.
    tavrin::Services::notificationService().scheduleRepeating(
        id, title(), text, MyLocalNotification::delayToNextHour(hour, wallClock()()),
        MyLocalNotification::kDayMs, kChannel, look());
}

}  // namespace

void MyLocalNotification::awake() {
    CleanNotifications();
}

void MyLocalNotification::SetCustomerMessage(int second, const std::string& desc) {
    settings().customer = {second, desc};
}

void MyLocalNotification::SetPigBankMessage(int second, const std::string& desc) {
    settings().pigBank = {second, desc};
}

void MyLocalNotification::SetFoodMessage(int second, const std::string& desc) {
    settings().food = {second, desc};
}

void MyLocalNotification::SetNewDayMessage(int second, const std::string& desc) {
    settings().newDay = {second, desc};
}

void MyLocalNotification::SetMiniGameMessage(int second, const std::string& desc) {
    settings().miniGame = {second, desc};
}

void MyLocalNotification::RunAndroidNotificationMessage() {
    const Settings& s = settings();
    scheduleOnce(1, s.customer);
    scheduleOnce(2, s.pigBank);
    scheduleOnce(3, s.food);
    // Each daily reminder is switched by its own setter's number.
    if (s.miniGame.second > 0) scheduleDaily(4, hour12, s.miniGame.desc);
    if (s.newDay.second > 0) scheduleDaily(5, hour9, s.newDay.desc);
}

void MyLocalNotification::CleanNotifications() {
    tavrin::notify::NotificationService& service = tavrin::Services::notificationService();
    // The range must cover the ids used in RunAndroidNotificationMessage; a reminder with a new id
    // needs it widened.
    for (int id = 1; id <= 5; ++id) service.cancel(id);
}

void MyLocalNotification::NotificationMessage(const std::string&, int, bool) {}

std::int64_t MyLocalNotification::delayToNextHour(int hour, TimeOfDay now) {
    const std::int64_t intoHour = std::int64_t{now.minute} * 60 + now.second;
    // For hour 12 at 9:30:15, intoHour is 1815 and the result 3 * 3600 - 1815 = 8985 s. For hour 9
    // at 13:10:00 the second branch gives 86400 - 4 * 3600 - 600 = 71400 s, which is 9:00 the next
    // day.
    const std::int64_t seconds = now.hour < hour ? (hour - now.hour) * 3600 - intoHour
                                                 : 86400 - (now.hour - hour) * 3600 - intoHour;
    return seconds * 1000;
}

void MyLocalNotification::setWallClock(WallClock clock) {
    // An empty clock selects the real one, so the stored function can be called without a check.
    wallClock() = clock ? std::move(clock) : WallClock(localTimeOfDay);
}

void MyLocalNotification::Reset() {
    // Touches only the settings; reminders already scheduled stay until CleanNotifications.
    settings() = Settings{};
    setWallClock({});
}
