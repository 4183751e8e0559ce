/*
 * Pins the rules of the pending set: one entry per id, a later schedule replacing an earlier one
 * under the same id, and out-of-range times refused.
 */
#include "engine/notify/notify.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

namespace tavrin::notify {
namespace {

TEST(PendingNotifications, SchedulesReplacesByIdAndCancels) {
    PendingNotifications service;
    service.scheduleOnce(3, "民宿", "研发体力满了", 600'000, "default");
    service.scheduleRepeating(4, "民宿", "游乐园奖励记得领取哟~", 12'600'000, 86'400'000,
                              "default");
    // Id 3 is already pending, so this replaces its text and delay instead of adding a third
    // entry. The delay is larger than 32 bits can hold, so it also shows that milliseconds are
    // kept in a wider type.
    service.scheduleOnce(3, "民宿", "later", 3'000'000'000'000, "default");

    const Notification replaced{3, "民宿", "later", "default", 3'000'000'000'000, std::nullopt, {}};
    const Notification daily{4,          "民宿", "游乐园奖励记得领取哟~", "default", 12'600'000,
                             86'400'000, {}};
    EXPECT_EQ(service.pending().size(), 2u);
    EXPECT_EQ(service.pending(3), replaced);
    EXPECT_EQ(service.pending(4), daily);

    service.cancel(3);
    service.cancel(5);  // nothing pending under 5: no effect
    EXPECT_FALSE(service.pending(3));
    EXPECT_EQ(service.pending().size(), 1u);
}

TEST(PendingNotifications, RejectsNegativeDelaysAndIntervals) {
    PendingNotifications service;
    // A delay may be zero but not negative, while a repeat interval must be above zero: 0 throws
    // as well as -86'400'000.
    const std::vector<std::function<void()>> cases = {
        [&] { service.scheduleOnce(1, "t", "x", -1, "default"); },
        [&] { service.scheduleRepeating(5, "t", "x", -5, 86'400'000, "default"); },
        [&] { service.scheduleRepeating(5, "t", "x", 0, 0, "default"); },
        [&] { service.scheduleRepeating(5, "t", "x", 0, -86'400'000, "default"); },
    };
    for (const auto& schedule : cases) EXPECT_THROW(schedule(), std::invalid_argument);
    // The throw has to come before anything is stored.
    EXPECT_TRUE(service.pending().empty());

    service.scheduleOnce(1, "t", "now", 0, "default");  // zero delay is valid
    EXPECT_TRUE(service.pending(1));
}

}  // namespace
}  // namespace tavrin::notify
