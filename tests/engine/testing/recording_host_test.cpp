#include "engine/testing/recording_host.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tavrin::host {
namespace {

using Call = RecordingHost::Call;

TEST(RecordingHost, LogsEveryCallWithItsArguments) {
    RecordingHost host;
    // Without a value the answer suits callVoid only.
    host.answer("sendGameReport");
    host.answer("canEnterGame", true);

    host.callVoid("sendGameReport", {"1001", "{\"eventId\":100101}"});
    EXPECT_TRUE(host.callBool("canEnterGame"));
    // Arguments may also come as a ready vector and are logged just like a braced list.
    const std::vector<std::string> args = {"1001_100101", "{\"eventId\":100101}"};
    host.callVoid("sendGameReport", args);

    const std::vector<Call> expected = {
        {"sendGameReport", {"1001", "{\"eventId\":100101}"}},
        {"canEnterGame", {}},
        {"sendGameReport", {"1001_100101", "{\"eventId\":100101}"}},
    };
    // The log keeps calls to different methods in one sequence, so a test can check their order as
    // well as their content.
    EXPECT_EQ(host.calls(), expected);
    EXPECT_EQ(host.callsTo("sendGameReport").size(), 2u);
    // Asking about a method that was neither registered nor called gives an empty list, not an
    // error.
    EXPECT_TRUE(host.callsTo("ShowToast").empty());
}

TEST(RecordingHost, AnswersWithFixedValuesOrCallbacks) {
    RecordingHost host;
    host.answer("canEnterGame", false);
    host.answer("getAccount", std::string("player-42"));
    // A callback is run for each call with that call's arguments, so one method can give different
    // results.
    host.answer("joinQQGroup", [](std::span<const std::string> args) {
        return HostValue(args.size() == 1 && args[0] == "good-key");
    });

    EXPECT_FALSE(host.callBool("canEnterGame"));
    EXPECT_EQ(host.callString("getAccount"), "player-42");
    EXPECT_TRUE(host.callBool("joinQQGroup", {"good-key"}));
    EXPECT_FALSE(host.callBool("joinQQGroup", {"other"}));

    host.answer("canEnterGame", true);  // a later answer replaces the earlier one
    EXPECT_TRUE(host.callBool("canEnterGame"));
}

TEST(RecordingHost, MissingMethodIsAnErrorNamingIt) {
    RecordingHost host;
    try {
        host.callBool("canEnterGame");
        // Reached only if the call returned normally. The explicit try block is there so that the
        // error's contents can be examined.
        FAIL() << "no error";
    } catch (const HostError& e) {
        EXPECT_EQ(e.method(), "canEnterGame");
        EXPECT_NE(std::string(e.what()).find("canEnterGame"), std::string::npos);
    }
    // The call is logged even though it failed for want of an answer.
    ASSERT_EQ(host.calls().size(), 1u);
    EXPECT_EQ(host.calls()[0].method, "canEnterGame");
}

TEST(RecordingHost, FailingMethodReachesTheCallerAsHostError) {
    RecordingHost host;
    // The return type must be spelled out: a body that only throws would be deduced as void.
    host.answer("downloadAndInstall", [](std::span<const std::string>) -> HostValue {
        throw std::runtime_error("storage full");
    });
    // A callback may also throw a HostError itself, which the caller receives as that type.
    host.answer("ShowToast", [](std::span<const std::string>) -> HostValue {
        throw HostError("ShowToast", "no window");
    });

    try {
        host.callVoid("downloadAndInstall", {"http://x/game.apk"});
        FAIL() << "no error";
    } catch (const HostError& e) {
        // A foreign exception is turned into a HostError that adds the method name and keeps the
        // original message.
        EXPECT_EQ(e.method(), "downloadAndInstall");
        EXPECT_NE(std::string(e.what()).find("storage full"), std::string::npos) << e.what();
    }
    EXPECT_THROW(host.callVoid("ShowToast", {"hi"}), HostError);
}

TEST(RecordingHost, ResultOfAnotherKindIsAnError) {
    RecordingHost host;
    host.answer("getAccount", std::string("id"));
    host.answer("canEnterGame", true);
    host.answer("ShowToast");

    // No result is converted or dropped: a string does not pass as a bool, a bool not as a string,
    // and even callVoid refuses a method that returns a value.
    const std::vector<std::pair<std::string, std::function<void()>>> cases = {
        {"getAccount", [&] { host.callBool("getAccount"); }},
        {"getAccount", [&] { host.callVoid("getAccount"); }},
        {"canEnterGame", [&] { host.callString("canEnterGame"); }},
        {"ShowToast", [&] { host.callBool("ShowToast", {"x"}); }},
    };
    for (const auto& [method, call] : cases) {
        try {
            call();
            // Records the failure without leaving the test, so the remaining pairs still run.
            ADD_FAILURE() << method << ": no error";
        } catch (const HostError& e) {
            EXPECT_EQ(e.method(), method);
        }
    }
}

}  // namespace
}  // namespace tavrin::host
