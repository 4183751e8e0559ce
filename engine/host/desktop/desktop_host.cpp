/*
 * Answers host calls from a table of named methods, each a lambda stored with the number of
 * arguments it takes. The constructor fills the table from the options; invoke looks a call up,
 * checks its argument count and runs the lambda. The lambdas hold the host's address, so it must
 * stay where it was built. Outcomes that come later are posted as messages, and a started download
 * advances one step per drain.
 */
#include "engine/host/desktop/desktop_host.h"

#include <algorithm>
#include <iostream>

namespace tavrin::host {

DesktopHost::DesktopHost(DesktopHostOptions options) : options_(std::move(options)) {
    // At least one frame, since beforeDrain divides by this number.
    options_.downloadFrames = std::max(options_.downloadFrames, 1);

    addMethod("canEnterGame", 0, [this](auto) { return HostValue(options_.canEnterGame); });
    addMethod("getAccount", 0, [this](auto) { return HostValue(options_.account); });
    addMethod("ShowToast", 1, [this](auto args) {
        toasts_.push_back(args[0]);
        print("[toast] " + args[0]);
        return HostValue();
    });
    addMethod("downloadAndInstall", 1, [this](auto args) {
        // A second call replaces a download under way, and progress starts again from zero.
        download_ = Download{args[0]};
        print("[host] downloading the app package " + args[0]);
        return HostValue();
    });
    for (const char* link : {"joinQQGroup", "goTikTok", "GoXHS", "GoWeiBo"}) {
        addMethod(link, 1, [this, link](auto args) {
            print(std::string("[host] ") + link + " " + args[0] +
                  (options_.linksOpen ? "" : ": not available on the desktop"));
            return HostValue(options_.linksOpen);
        });
    }
    std::vector<std::string> reportMethods = options_.reportMethods;
    reportMethods.emplace_back("sendGameReport");
    for (const auto& name : reportMethods) {
        addMethod(name, 2, [this, name](auto args) {
            reports_.push_back({name, args[0], args[1]});
            print("[report] " + name + " " + args[0] + " " + args[1]);
            return HostValue();
        });
    }
    for (const auto& video : options_.rewardVideos) {
        addMethod(video.first, 2, [this, name = video.first, result = video.second](auto args) {
            print("[host] " + name + " reward video " + args[0] + " " + args[1]);
            post({options_.appObject, "rewardVideoAdResult", result});
            return HostValue();
        });
    }
}

void DesktopHost::addMethod(std::string name, std::size_t arity,
                            std::function<HostValue(std::span<const std::string>)> run) {
    // A name registered again replaces the earlier method, so a reward video from the options wins
    // over a built-in method of the same name.
    methods_.insert_or_assign(std::move(name), Method{arity, std::move(run)});
}

void DesktopHost::print(const std::string& line) const {
    if (options_.print) {
        options_.print(line);
    } else {
        std::cout << line << std::endl;
    }
}

HostValue DesktopHost::invoke(std::string_view method, std::span<const std::string> args) {
    const auto it = methods_.find(method);
    if (it == methods_.end()) throw HostError(method, "no such method");
    // The lambdas index args without a check of their own, so the count must match before one
    // runs.
    if (args.size() != it->second.arity) {
        throw HostError(method, "takes " + std::to_string(it->second.arity) +
                                    " argument(s), given " + std::to_string(args.size()));
    }
    return it->second.run(args);
}

// One step of the simulated download per frame: a progress message "downloaded,total", and at
// the end either the install (which the desktop only notes) or DownloadFail.
void DesktopHost::beforeDrain() {
    if (!download_) return;
    auto& download = *download_;
    // Tested before the frame is counted: with downloadFailsAfter at 2, two drains report progress
    // and the third posts DownloadFail. A value of downloadFrames or more has no effect, as the
    // download completes first.
    if (options_.downloadFailsAfter && download.framesDone >= *options_.downloadFailsAfter) {
        post({options_.appObject, "DownloadFail", std::nullopt});
        print("[host] download failed: " + download.url);
        download_.reset();
        return;
    }
    ++download.framesDone;
    const std::uint64_t total = options_.downloadBytes;
    // Multiplying before dividing makes the last step exactly the total: 8388608 bytes over 4
    // frames start at 2097152 and end at 8388608.
    const std::uint64_t done = total * download.framesDone / options_.downloadFrames;
    post(
        {options_.appObject, "UpdateDownload", std::to_string(done) + "," + std::to_string(total)});
    if (download.framesDone >= options_.downloadFrames) {
        installed_ = download.url;
        print("[host] downloaded " + download.url +
              "; installing is left to the user on the desktop");
        download_.reset();
    }
}

}  // namespace tavrin::host
