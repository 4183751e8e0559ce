#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/notify/desktop/desktop_notifications.h"
#include "engine/notify/recording/recording_notifications.h"

namespace tavrin::notify {
namespace {

using Cancel = RecordingNotifications::Cancel;
using Call = RecordingNotifications::Call;

TEST(RecordingNotifications, SchedulesReplacesByIdAndCancels) {
    RecordingNotifications service;
    const Look look{.background = {255, 68, 68, 255}};
    service.scheduleOnce(3, "民宿", "研发体力满了", 600'000, "default", look);
    service.scheduleRepeating(4, "民宿", "游乐园奖励记得领取哟~", 12'600'000, 86'400'000,
                              "default");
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

    ASSERT_EQ(service.calls().size(), 5u);
    EXPECT_EQ(std::get<Notification>(service.calls()[0]).look, look);
    EXPECT_EQ(service.calls()[2], Call(replaced));
    EXPECT_EQ(service.calls()[3], Call(Cancel{3}));
    EXPECT_EQ(service.calls()[4], Call(Cancel{5}));
}

TEST(RecordingNotifications, RejectsNegativeDelaysAndIntervals) {
    RecordingNotifications service;
    const std::vector<std::function<void()>> cases = {
        [&] { service.scheduleOnce(1, "t", "x", -1, "default"); },
        [&] { service.scheduleRepeating(5, "t", "x", -5, 86'400'000, "default"); },
        [&] { service.scheduleRepeating(5, "t", "x", 0, 0, "default"); },
        [&] { service.scheduleRepeating(5, "t", "x", 0, -86'400'000, "default"); },
    };
    for (const auto& schedule : cases) EXPECT_THROW(schedule(), std::invalid_argument);
    EXPECT_TRUE(service.calls().empty());
    EXPECT_TRUE(service.pending().empty());

    service.scheduleOnce(1, "t", "now", 0, "default");  // zero delay is valid
    EXPECT_TRUE(service.pending(1));
}

TEST(DesktopNotifications, PrintsEachRequestAndKeepsThePendingSet) {
    std::vector<std::string> printed;
    DesktopNotifications service({.print = [&](std::string_view l) { printed.emplace_back(l); }});
    service.scheduleRepeating(5, "民宿", "新的一天开始了！该开门营业了！", 1'800'000, 86'400'000,
                              "default");
    service.cancel(5);
    service.cancel(5);

    EXPECT_FALSE(service.pending(5));
    ASSERT_EQ(printed.size(), 2u);
    for (const char* part :
         {"5", "1800000", "86400000", "default", "新的一天开始了！该开门营业了！"})
        EXPECT_NE(printed[0].find(part), std::string::npos) << part << " in " << printed[0];
    EXPECT_NE(printed[1].find("cancelled"), std::string::npos);
}

}  // namespace
}  // namespace tavrin::notify
