#pragma once
// Keeps pending notifications in memory and logs every request, for tests.
#include <map>
#include <optional>
#include <variant>
#include <vector>

#include "engine/notify/notify.h"

namespace tavrin::notify {

class RecordingNotifications : public NotificationService {
public:
    struct Cancel {
        int id;
        bool operator==(const Cancel&) const = default;
    };
    // One entry per request, in order: a schedule (with what was scheduled) or a cancel.
    using Call = std::variant<Notification, Cancel>;

    void cancel(int id) override;

    const std::vector<Call>& calls() const { return calls_; }
    const std::map<int, Notification>& pending() const { return pending_; }
    std::optional<Notification> pending(int id) const;

protected:
    void schedule(Notification notification) override;

private:
    std::vector<Call> calls_;
    std::map<int, Notification> pending_;
};

}  // namespace tavrin::notify
