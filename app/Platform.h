#pragma once
// The native side's one door to the app's host: each operation calls the host method of the
// same purpose by name, on the main thread, and waits for its answer. A host method that is
// missing or fails raises tavrin::host::HostError to the caller; no operation here catches it.
#include <string>

class Platform {
public:
    // The one instance, created on first use.
    static Platform* getInstance();

    // Asks the host `canEnterGame`: whether start-up may go on to the update pipeline.
    bool CanEnter() const;
    bool OpenQQ(const std::string& key) const;
    bool OpenTikTok(const std::string& key) const;
    bool OpenXHS(const std::string& key) const;
    bool OpenWeiBo(const std::string& key) const;
    void ShowToast(const std::string& msg) const;
    // Calls the host method named `methodName` with (eventType, extra).
    void CallReport(const std::string& methodName, const std::string& eventType,
                    const std::string& extra) const;
    std::string GetAccount() const;
    // Calls the host reward-video method named `methodName` with (adId, adPosId).
    void ShowVideo(const std::string& methodName, const std::string& adId,
                   const std::string& adPosId) const;
    // Asks the host to download and install the app package at `url`.
    void RequestUpdate(const std::string& url) const;

private:
    Platform() = default;
};
