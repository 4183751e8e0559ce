#include "app/Platform.h"

#include "engine/host/host.h"
#include "engine/services/services.h"

namespace {
// The host is looked up at every call rather than kept: the player or a test may install
// another one, and a kept reference would then point at a host that no longer exists.
tavrin::host::HostBridge& host() {
    return tavrin::Services::hostBridge();
}
}  // namespace

Platform* Platform::getInstance() {
    static Platform instance;
    return &instance;
}

bool Platform::CanEnter() const {
    return host().callBool("canEnterGame");
}

bool Platform::OpenQQ(const std::string& key) const {
    return host().callBool("joinQQGroup", {key});
}

bool Platform::OpenTikTok(const std::string& key) const {
    return host().callBool("goTikTok", {key});
}

bool Platform::OpenXHS(const std::string& key) const {
    return host().callBool("GoXHS", {key});
}

bool Platform::OpenWeiBo(const std::string& key) const {
    return host().callBool("GoWeiBo", {key});
}

void Platform::ShowToast(const std::string& msg) const {
    host().callVoid("ShowToast", {msg});
}

void Platform::CallReport(const std::string& methodName, const std::string& eventType,
                          const std::string& extra) const {
    host().callVoid(methodName, {eventType, extra});
}

std::string Platform::GetAccount() const {
    return host().callString("getAccount");
}

void Platform::ShowVideo(const std::string& methodName, const std::string& adId,
                         const std::string& adPosId) const {
    host().callVoid(methodName, {adId, adPosId});
}

void Platform::RequestUpdate(const std::string& url) const {
    host().callVoid("downloadAndInstall", {url});
}
