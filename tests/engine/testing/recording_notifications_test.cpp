/*
 * Checks that the recording service keeps two separate views of its use: an ordered log of the
 * schedule and cancel requests it accepted, and the set still pending after them.
 */
#include "engine/testing/recording_notifications.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tavrin::notify {
namespace {

using Cancel = RecordingNotifications::Cancel;
using Call = RecordingNotifications::Call;

TEST(RecordingNotifications, LogsEveryRequestInOrderBesideThePendingSet) {
    RecordingNotifications service;
    const Look look{.background = {255, 68, 68, 255}};
    service.scheduleOnce(3, "民宿", "研发体力满了", 600'000, "default", look);
    service.scheduleOnce(3, "民宿", "later", 3'000'000'000'000, "default");
    service.cancel(3);
    // Id 5 was never scheduled, yet its cancel is logged as well: the log records requests, not
    // their effect on the pending set.
    service.cancel(5);
    EXPECT_THROW(service.scheduleOnce(1, "t", "x", -1, "default"), std::invalid_argument);

    const Notification replaced{3, "民宿", "later", "default", 3'000'000'000'000, std::nullopt, {}};
    ASSERT_EQ(service.calls().size(), 4u);  // the refused request is not logged
    EXPECT_EQ(std::get<Notification>(service.calls()[0]).look, look);
    EXPECT_EQ(service.calls()[1], Call(replaced));
    EXPECT_EQ(service.calls()[2], Call(Cancel{3}));
    EXPECT_EQ(service.calls()[3], Call(Cancel{5}));
    EXPECT_TRUE(service.pending().empty());
}

}  // namespace
}  // namespace tavrin::notify
