/*
 * Writes a console line for a schedule request, and for a cancel request whose id is pending, then
 * passes the request to the base class, which keeps the pending set.
 */
#include "engine/notify/desktop/desktop_notifications.h"

#include <iostream>

namespace tavrin::notify {

DesktopNotifications::DesktopNotifications(DesktopNotificationsOptions options)
    : options_(std::move(options)) {}

void DesktopNotifications::print(const std::string& line) const {
    if (options_.print) {
        options_.print(line);
    } else {
        std::cout << line << std::endl;
    }
}

void DesktopNotifications::schedule(Notification notification) {
    std::string line = "[notification " + std::to_string(notification.id) + "] in " +
                       std::to_string(notification.delayMs) + " ms";
    if (notification.repeatIntervalMs)
        line += ", then every " + std::to_string(*notification.repeatIntervalMs) + " ms";
    line += " on " + notification.channel + ": " + notification.title + " - " + notification.text;
    print(line);
    // Comes last because the notification is moved from here, and the line above is built from its
    // fields.
    PendingNotifications::schedule(std::move(notification));
}

void DesktopNotifications::cancel(int id) {
    // Asked before the base class erases the entry; an unknown id prints nothing.
    if (pending(id)) print("[notification " + std::to_string(id) + "] cancelled");
    PendingNotifications::cancel(id);
}

}  // namespace tavrin::notify
