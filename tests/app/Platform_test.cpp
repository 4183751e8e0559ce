/*
 * Calls the platform wrapper and checks what arrives at the host behind it and what comes back,
 * including how failures surface. The wrapper is a single shared object that looks up the host in
 * the current services on each call, so a test can swap in another recording host and reuse the
 * same wrapper. The fixture installs the services before each test and restores the previous ones
 * afterwards. Wrapper methods let host errors through, whereas the text helper in Utils turns them
 * into an empty string.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/Platform.h"
#include "app/Utils.h"
#include "tests/app/GameServicesFixture.h"

using namespace tavrin;
using host::HostError;
using host::RecordingHost;

namespace {

// The services member comes first: host refers into it, and its constructor installs the services
// that the platform calls rely on.
class PlatformTest : public ::testing::Test {
protected:
    test::GameServices services;
    RecordingHost& host = services.host;
    Platform& platform = *Platform::getInstance();
};

TEST_F(PlatformTest, OneInstance) {
    EXPECT_EQ(Platform::getInstance(), Platform::getInstance());
}

// Each case compares the complete call list of a new host, so a wrong method name, swapped
// arguments or an extra call all fail.
TEST_F(PlatformTest, EachOperationCallsItsHostMethodWithItsArgumentsInOrder) {
    struct Case {
        const char* name;
        std::function<void(Platform&)> run;
        RecordingHost::Call expected;
    };
    // For CallReport and ShowVideo the first argument selects the host method and only the rest
    // are passed on: "sendGameReport", "1001", "{}" becomes a call to sendGameReport with two
    // arguments. The other two use a fixed method name.
    const std::vector<Case> cases = {
        {"ShowToast",
         [](Platform& p) { p.ShowToast("网络不佳，请退出重试"); },
         {"ShowToast", {"网络不佳，请退出重试"}}},
        {"CallReport",
         [](Platform& p) { p.CallReport("sendGameReport", "1001", "{}"); },
         {"sendGameReport", {"1001", "{}"}}},
        {"ShowVideo",
         [](Platform& p) { p.ShowVideo("showRewardVideo", "ad7", "pos3"); },
         {"showRewardVideo", {"ad7", "pos3"}}},
        {"RequestUpdate",
         [](Platform& p) { p.RequestUpdate("https://cdn/game.apk"); },
         {"downloadAndInstall", {"https://cdn/game.apk"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHost fresh;
        // A method without a registered answer counts as missing and would throw, so the expected
        // one is registered before the call.
        fresh.answer(c.expected.method);
        Services::current().host = &fresh;
        c.run(platform);
        // Put back before fresh goes out of scope, or the services would keep a pointer to a
        // destroyed host.
        Services::current().host = &host;
        EXPECT_EQ(fresh.calls(), std::vector<RecordingHost::Call>{c.expected});
    }
}

TEST_F(PlatformTest, BooleanAndTextAnswersReachTheCallerUnchanged) {
    struct Case {
        const char* method;
        std::function<bool(Platform&)> run;
    };
    const std::vector<Case> cases = {
        {"canEnterGame", [](Platform& p) { return p.CanEnter(); }},
        {"joinQQGroup", [](Platform& p) { return p.OpenQQ("k"); }},
        {"goTikTok", [](Platform& p) { return p.OpenTikTok("k"); }},
        {"GoXHS", [](Platform& p) { return p.OpenXHS("k"); }},
        {"GoWeiBo", [](Platform& p) { return p.OpenWeiBo("k"); }},
    };
    for (const Case& c : cases) {
        // Trying both answers catches a wrapper that returns a constant.
        for (bool answer : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.method << " -> " << answer);
            RecordingHost fresh;
            fresh.answer(c.method, answer);
            Services::current().host = &fresh;
            EXPECT_EQ(c.run(platform), answer);
            Services::current().host = &host;
            // Must be an ASSERT, since the argument check below indexes the first call.
            ASSERT_EQ(fresh.calls().size(), 1u);
            // canEnterGame takes no arguments; the link openers pass their key through.
            const std::vector<std::string> expectedArgs = std::string(c.method) == "canEnterGame"
                                                              ? std::vector<std::string>{}
                                                              : std::vector<std::string>{"k"};
            EXPECT_EQ(fresh.calls()[0].args, expectedArgs);
        }
    }
    host.answer("getAccount", std::string("acc-42"));
    EXPECT_EQ(platform.GetAccount(), "acc-42");
}

TEST_F(PlatformTest, HostFailuresReachTheCaller) {
    EXPECT_THROW(platform.CanEnter(), HostError) << "missing method";
    // The host method throws a plain runtime_error, yet the caller must see a HostError, so
    // callers have one type to catch for a failing host method.
    host.answer("ShowToast", [](std::span<const std::string>) -> host::HostValue {
        throw std::runtime_error("activity gone");
    });
    EXPECT_THROW(platform.ShowToast("x"), HostError) << "a throwing host method";
    // A boolean where text is expected is an error, not converted to a string.
    host.answer("getAccount", true);
    EXPECT_THROW(platform.GetAccount(), HostError) << "a result of the wrong kind";
    // Without a host the error type differs: ServiceMissing. The fixture restores the services
    // afterwards, so the null does not outlive the test.
    Services::current().host = nullptr;
    EXPECT_THROW(platform.CanEnter(), ServiceMissing) << "no host at all";
}

// Unlike the Platform methods, ToChar never throws in these cases: a missing method, a non-text
// answer, a throwing method and a null host all give "". A caller therefore cannot tell a failure
// from a genuinely empty answer.
TEST_F(PlatformTest, ToCharGivesTheTextOrEmptyOnAnyFailure) {
    host.answer("getName", std::string("guesthouse"));
    host.answer("getFlag", true);
    host.answer("broken", [](std::span<const std::string>) -> host::HostValue {
        throw std::runtime_error("boom");
    });
    EXPECT_EQ(Utils::ToChar(&host, "getName"), "guesthouse");
    EXPECT_EQ(Utils::ToChar(&host, "missing"), "");
    EXPECT_EQ(Utils::ToChar(&host, "getFlag"), "");
    EXPECT_EQ(Utils::ToChar(&host, "broken"), "");
    EXPECT_EQ(Utils::ToChar(nullptr, "getName"), "");
    EXPECT_TRUE(host.callsTo("getName")[0].args.empty()) << "called without arguments";
}

}  // namespace
