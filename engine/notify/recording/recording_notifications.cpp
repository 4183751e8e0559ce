/*
 * Logs each request in order of arrival and keeps a map of what is still pending.
 */
#include "engine/notify/recording/recording_notifications.h"

namespace tavrin::notify {

void RecordingNotifications::schedule(Notification notification) {
    // Copies into the log, because the original is moved into the map below.
    calls_.emplace_back(notification);
    const int id = notification.id;
    pending_.insert_or_assign(id, std::move(notification));
}

void RecordingNotifications::cancel(int id) {
    // Logged even when the id is not pending.
    calls_.emplace_back(Cancel{id});
    pending_.erase(id);
}

std::optional<Notification> RecordingNotifications::pending(int id) const {
    const auto it = pending_.find(id);
    if (it == pending_.end()) return std::nullopt;
    return it->second;
}

}  // namespace tavrin::notify
