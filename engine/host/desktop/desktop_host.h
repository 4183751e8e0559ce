#pragma once
// The host of the desktop player: it stands in for the phone's host with desktop equivalents.
// Toasts and reports go to the console, links into phone apps are unavailable, and installing
// a newer app package is simulated by reporting download progress over a few frames.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/host/host.h"

namespace tavrin::host {

struct DesktopHostOptions {
    // The answer of canEnterGame.
    bool canEnterGame = true;
    // The answer of getAccount.
    std::string account = "desktop-player";
    // The scene object that receives the host's messages.
    std::string appObject = "AppManager";
    // Simulated app-package download: its size, the number of frames it reports progress on,
    // and, when set, how many progress messages come before it fails with DownloadFail.
    std::uint64_t downloadBytes = 8 * 1024 * 1024;
    int downloadFrames = 4;
    std::optional<int> downloadFailsAfter;
    // What joinQQGroup, goTikTok, GoXHS and GoWeiBo answer: whether the link opened.
    bool linksOpen = false;
    // Reward-video method names the scripts use, each with the result it reports back
    // through rewardVideoAdResult.
    std::map<std::string, std::string, std::less<>> rewardVideos;
    // Report method names the scripts use besides sendGameReport.
    std::vector<std::string> reportMethods;
    // Where console lines go; standard output when empty.
    std::function<void(std::string_view)> print;
};

class DesktopHost : public HostBridge {
public:
    struct Report {
        std::string method;
        std::string eventType;
        std::string extra;
        bool operator==(const Report&) const = default;
    };

    explicit DesktopHost(DesktopHostOptions options = {});

    const std::vector<Report>& reports() const { return reports_; }
    const std::vector<std::string>& toasts() const { return toasts_; }
    // The URL of the package whose simulated download completed, if any.
    const std::optional<std::string>& installed() const { return installed_; }

protected:
    HostValue invoke(std::string_view method, std::span<const std::string> args) override;
    void beforeDrain() override;

private:
    struct Method {
        std::size_t arity;
        std::function<HostValue(std::span<const std::string>)> run;
    };
    struct Download {
        std::string url;
        int framesDone = 0;
    };

    void print(const std::string& line) const;
    void addMethod(std::string name, std::size_t arity,
                   std::function<HostValue(std::span<const std::string>)> run);

    DesktopHostOptions options_;
    std::map<std::string, Method, std::less<>> methods_;
    std::vector<Report> reports_;
    std::vector<std::string> toasts_;
    std::optional<Download> download_;
    std::optional<std::string> installed_;
};

}  // namespace tavrin::host
