/*
 * Drives a DesktopHost directly, without a game loop: a test builds it from options, calls host
 * methods by name with string arguments, then checks return values, recorded toasts and reports,
 * printed lines and queued messages. Messages come out through drainMessages, and one drain stands
 * for one frame, so a download moves forward as the test drains.
 */
#include <gtest/gtest.h>

#include "engine/host/desktop/desktop_host.h"

namespace tavrin::host {
namespace {

class DesktopHostTest : public ::testing::Test {
protected:
    // Takes the options by value and overwrites print, so console lines land in printed. The
    // callback holds this, so a host built from it has to go before the fixture does; hosts local
    // to a test body do.
    DesktopHostOptions options(DesktopHostOptions o = {}) {
        o.print = [this](std::string_view line) { printed.emplace_back(line); };
        return o;
    }
    // One frame's worth of host messages.
    std::vector<HostMessage> drain(DesktopHost& host) {
        std::vector<HostMessage> messages;
        host.drainMessages([&](const HostMessage& m) { messages.push_back(m); });
        return messages;
    }

    std::vector<std::string> printed;
};

TEST_F(DesktopHostTest, AnswersEntryAndAccountFromItsOptions) {
    DesktopHost open(options({.account = "dev-7"}));
    EXPECT_TRUE(open.callBool("canEnterGame"));
    EXPECT_EQ(open.callString("getAccount"), "dev-7");

    DesktopHost closed(options({.canEnterGame = false}));
    EXPECT_FALSE(closed.callBool("canEnterGame"));
}

TEST_F(DesktopHostTest, ToastsAndReportsGoToTheConsole) {
    // Naming sendAdReport here is what makes it callable; with default options the same call is an
    // error. sendGameReport works without being named.
    DesktopHost host(options({.reportMethods = {"sendAdReport"}}));
    host.callVoid("ShowToast", {"网络不佳，请退出重试"});
    host.callVoid("sendGameReport", {"1001", "{\"eventId\":100101}"});
    host.callVoid("sendAdReport", {"ad", "x"});

    EXPECT_EQ(host.toasts(), std::vector<std::string>{"网络不佳，请退出重试"});
    const std::vector<DesktopHost::Report> reports = {
        {"sendGameReport", "1001", "{\"eventId\":100101}"},
        {"sendAdReport", "ad", "x"},
    };
    EXPECT_EQ(host.reports(), reports);
    ASSERT_EQ(printed.size(), 3u);
    EXPECT_NE(printed[0].find("网络不佳，请退出重试"), std::string::npos);
    EXPECT_NE(printed[1].find("1001"), std::string::npos);
}

TEST_F(DesktopHostTest, MethodsOutsideTheContractOrWithWrongArgumentsAreErrors) {
    DesktopHost host(options());
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"sendAdReport", {"a", "b"}},  // not configured
        {"showRewardVideo", {"a", "b"}}, {"ShowToast", {}},       {"ShowToast", {"a", "b"}},
        {"sendGameReport", {"1001"}},    {"canEnterGame", {"x"}}, {"downloadAndInstall", {}},
    };
    for (const auto& [method, args] : cases) {
        try {
            host.callVoid(method, args);
            ADD_FAILURE() << method << ": no error";
        } catch (const HostError& e) {
            EXPECT_EQ(e.method(), method);
        }
    }
    // A refused call must leave no trace: sendGameReport with one argument and ShowToast with two
    // would show up here if arguments were checked after recording.
    EXPECT_TRUE(host.reports().empty());
    EXPECT_TRUE(host.toasts().empty());
}

TEST_F(DesktopHostTest, LinksAnswerWhetherTheyOpen) {
    DesktopHost closed(options());
    DesktopHost open(options({.linksOpen = true}));
    for (const char* link : {"joinQQGroup", "goTikTok", "GoXHS", "GoWeiBo"}) {
        EXPECT_FALSE(closed.callBool(link, {"key"})) << link;
        EXPECT_TRUE(open.callBool(link, {"key"})) << link;
    }
}

TEST_F(DesktopHostTest, RewardVideoReportsItsConfiguredResult) {
    // appObject becomes the receiver of the message, where the download tests, which leave it
    // alone, get AppManager.
    DesktopHost host(options({.appObject = "Root", .rewardVideos = {{"showRewardVideo", "ok"}}}));
    host.callVoid("showRewardVideo", {"ad-1", "pos-2"});
    EXPECT_EQ(drain(host), (std::vector<HostMessage>{{"Root", "rewardVideoAdResult", "ok"}}));
}

TEST_F(DesktopHostTest, DownloadReportsProgressFrameByFrameThenInstalls) {
    // 1000 bytes over 4 frames is 250 a drain, so the first drain already reports 250 and the
    // fourth 1000. Two more drains prove that nothing follows the last progress message.
    DesktopHost host(options({.downloadBytes = 1000, .downloadFrames = 4}));
    host.callVoid("downloadAndInstall", {"http://127.0.0.1/tavrin/HaoYou/game.apk"});

    std::vector<std::vector<HostMessage>> frames;
    for (int frame = 0; frame < 6; ++frame) frames.push_back(drain(host));
    auto progress = [](const char* text) {
        return std::vector<HostMessage>{{"AppManager", "UpdateDownload", text}};
    };
    const std::vector<std::vector<HostMessage>> expected = {
        progress("250,1000"),
        progress("500,1000"),
        progress("750,1000"),
        progress("1000,1000"),
        {},
        {},
    };
    EXPECT_EQ(frames, expected);
    EXPECT_EQ(host.installed(), "http://127.0.0.1/tavrin/HaoYou/game.apk");
}

TEST_F(DesktopHostTest, FailingDownloadEndsWithDownloadFail) {
    // Two of the four frames succeed, giving 250 and 500; then DownloadFail comes in place of 750,
    // with no argument at all. Draining past that point shows the failure is sent once.
    DesktopHost host(
        options({.downloadBytes = 1000, .downloadFrames = 4, .downloadFailsAfter = 2}));
    host.callVoid("downloadAndInstall", {"http://127.0.0.1/game.apk"});

    std::vector<HostMessage> all;
    for (int frame = 0; frame < 6; ++frame)
        for (auto& m : drain(host)) all.push_back(m);
    const std::vector<HostMessage> expected = {
        {"AppManager", "UpdateDownload", "250,1000"},
        {"AppManager", "UpdateDownload", "500,1000"},
        {"AppManager", "DownloadFail", std::nullopt},
    };
    EXPECT_EQ(all, expected);
    EXPECT_FALSE(host.installed());
}

}  // namespace
}  // namespace tavrin::host
