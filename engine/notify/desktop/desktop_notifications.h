#pragma once
// The desktop player's notifications: no system notification exists there, so each request is
// written to the console and the pending set is kept in memory.
#include <functional>
#include <string_view>

#include "engine/notify/notify.h"

namespace tavrin::notify {

struct DesktopNotificationsOptions {
    // Where console lines go; standard output when empty.
    std::function<void(std::string_view)> print;
};

class DesktopNotifications : public PendingNotifications {
public:
    explicit DesktopNotifications(DesktopNotificationsOptions options = {});

    void cancel(int id) override;

protected:
    void schedule(Notification notification) override;

private:
    void print(const std::string& line) const;
    DesktopNotificationsOptions options_;
};

}  // namespace tavrin::notify
