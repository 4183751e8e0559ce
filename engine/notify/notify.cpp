/*
 * Checks the timing of a request, packs it into a Notification and hands it to the virtual
 * schedule() of the backend. The second half is an in-memory backend: a map by id that later
 * requests overwrite.
 */
#include "engine/notify/notify.h"

#include <stdexcept>

namespace tavrin::notify {

void NotificationService::scheduleOnce(int id, std::string title, std::string text,
                                       std::int64_t delayMs, std::string channel, Look look) {
    // Zero is accepted. Throwing before schedule() leaves an earlier notification with this id in
    // place.
    if (delayMs < 0)
        throw std::invalid_argument("notification " + std::to_string(id) + ": negative delay");
    schedule({id, std::move(title), std::move(text), std::move(channel), delayMs, std::nullopt,
              std::move(look)});
}

void NotificationService::scheduleRepeating(int id, std::string title, std::string text,
                                            std::int64_t firstDelayMs, std::int64_t intervalMs,
                                            std::string channel, Look look) {
    if (firstDelayMs < 0)
        throw std::invalid_argument("notification " + std::to_string(id) + ": negative delay");
    // Stricter than the delay: a first delay of 0 passes, an interval of 0 does not.
    if (intervalMs <= 0) {
        throw std::invalid_argument("notification " + std::to_string(id) +
                                    ": repeat interval must be positive");
    }
    schedule({id, std::move(title), std::move(text), std::move(channel), firstDelayMs, intervalMs,
              std::move(look)});
}

void PendingNotifications::schedule(Notification notification) {
    // Copied out so that the key does not refer into the object being moved from.
    const int id = notification.id;
    pending_.insert_or_assign(id, std::move(notification));
}

void PendingNotifications::cancel(int id) {
    pending_.erase(id);
}

// Returns a copy, which later schedule or cancel calls do not affect.
std::optional<Notification> PendingNotifications::pending(int id) const {
    const auto it = pending_.find(id);
    if (it == pending_.end()) return std::nullopt;
    return it->second;
}

}  // namespace tavrin::notify
