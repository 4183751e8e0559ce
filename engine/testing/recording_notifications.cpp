/*
 * Logs each schedule and cancel in call order, then passes it on to the base class to carry out.
 */
#include "engine/testing/recording_notifications.h"

namespace tavrin::notify {

void RecordingNotifications::schedule(Notification notification) {
    calls_.emplace_back(notification);
    PendingNotifications::schedule(std::move(notification));
}

void RecordingNotifications::cancel(int id) {
    calls_.emplace_back(Cancel{id});
    PendingNotifications::cancel(id);
}

}  // namespace tavrin::notify
