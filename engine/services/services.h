#pragma once
// The platform services the game reaches at run time: the HTTP client, the host bridge and
// the notification backend. The player and the test harness install them; `attach` wires
// them into a loop (HTTP polled in the input phase, host messages delivered to scene objects
// by name in the host-message phase).
#include <stdexcept>

namespace tavrin::net {
class HttpClient;
}
namespace tavrin::host {
class HostBridge;
}
namespace tavrin::notify {
class NotificationService;
}

namespace tavrin {

class Loop;

struct Services {
    net::HttpClient* http = nullptr;
    host::HostBridge* host = nullptr;
    notify::NotificationService* notifications = nullptr;

    static Services& current();
    static net::HttpClient& httpClient();
    static host::HostBridge& hostBridge();
    static notify::NotificationService& notificationService();

    // Polls `http` and drains `host` from `loop`, for as long as the loop lives.
    static void attach(Loop& loop);
};

class ServiceMissing : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

}  // namespace tavrin
