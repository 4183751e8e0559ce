#pragma once
// Keeps pending notifications in memory and logs every request, for tests.
#include <variant>
#include <vector>

#include "engine/notify/notify.h"

namespace tavrin::notify {

class RecordingNotifications : public PendingNotifications {
public:
    struct Cancel {
        int id;
        bool operator==(const Cancel&) const = default;
    };
    // One entry per request, in order: a schedule (with what was scheduled) or a cancel.
    using Call = std::variant<Notification, Cancel>;

    void cancel(int id) override;

    const std::vector<Call>& calls() const { return calls_; }

protected:
    void schedule(Notification notification) override;

private:
    std::vector<Call> calls_;
};

}  // namespace tavrin::notify
