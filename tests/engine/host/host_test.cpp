/*
 * Checks the message queue of a host through RecordingHost: post adds a message, drainMessages
 * hands the waiting ones to a callback, and pendingMessages counts what is left. Both tests
 * disturb the queue from inside the callback, by posting in one and by throwing in the other.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/testing/recording_host.h"

namespace tavrin::host {
namespace {

TEST(HostMessages, AreDeliveredInOrderOncePerDrain) {
    RecordingHost host;
    host.post("AppManager", "UpdateDownload", "10,100");
    host.post("AppManager", "DownloadFail");
    // An empty argument must stay distinct from the absent one of DownloadFail, which arrives as
    // nullopt.
    host.post("AppManager", "setAccount", "");

    std::vector<HostMessage> delivered;
    host.drainMessages([&](const HostMessage& m) {
        delivered.push_back(m);
        if (m.methodName == "DownloadFail") host.post("AppManager", "AdErrorReport", "7");
    });
    const std::vector<HostMessage> expected = {
        {"AppManager", "UpdateDownload", "10,100"},
        {"AppManager", "DownloadFail", std::nullopt},
        {"AppManager", "setAccount", ""},
    };
    EXPECT_EQ(delivered, expected);

    // What was posted during delivery arrives on the next drain.
    EXPECT_EQ(host.pendingMessages(), 1u);
    delivered.clear();
    host.drainMessages([&](const HostMessage& m) { delivered.push_back(m); });
    EXPECT_EQ(delivered, (std::vector<HostMessage>{{"AppManager", "AdErrorReport", "7"}}));
    EXPECT_EQ(host.pendingMessages(), 0u);
}

TEST(HostMessages, FailingDeliveryLosesOnlyItsOwnMessage) {
    RecordingHost host;
    host.post("A", "first");
    host.post("A", "bad");
    host.post("A", "last");

    std::vector<std::string> delivered;
    auto deliver = [&](const HostMessage& m) {
        if (m.methodName == "bad") throw std::runtime_error("no such object");
        delivered.push_back(m.methodName);
    };
    // The throw ends this drain after first, and last stays queued. The second drain uses the same
    // callback, so it would throw again if bad were still in the queue.
    EXPECT_THROW(host.drainMessages(deliver), std::runtime_error);
    host.drainMessages(deliver);
    EXPECT_EQ(delivered, (std::vector<std::string>{"first", "last"}));
}

}  // namespace
}  // namespace tavrin::host
