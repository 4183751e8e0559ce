/*
 * Holds the process's one set of service pointers and feeds them into a loop. The accessors throw
 * ServiceMissing while their pointer is null, whereas the hooks set by attach just skip a missing
 * service.
 */
#include "engine/services/services.h"

#include "engine/host/host.h"
#include "engine/loop/loop.h"
#include "engine/net/net.h"

namespace tavrin {

Services& Services::current() {
    static Services services;
    return services;
}

net::HttpClient& Services::httpClient() {
    if (!current().http) throw ServiceMissing("no HTTP client is installed");
    return *current().http;
}

host::HostBridge& Services::hostBridge() {
    if (!current().host) throw ServiceMissing("no host bridge is installed");
    return *current().host;
}

notify::NotificationService& Services::notificationService() {
    if (!current().notifications) throw ServiceMissing("no notification service is installed");
    return *current().notifications;
}

void Services::attach(Loop& loop) {
    // Both hooks look the pointer up on each call, so a service installed or removed after attach
    // is noticed.
    loop.addInputHook([] {
        if (net::HttpClient* http = current().http) http->poll();
    });
    loop.addMessageSource([](World& world) {
        host::HostBridge* bridge = current().host;
        if (!bridge) return;
        bridge->drainMessages([&world](const host::HostMessage& m) {
            world.sendMessage(m.objectName, m.methodName, m.argument);
        });
    });
}

}  // namespace tavrin
