/*
 * Checks that the desktop service reports each request as a printed line through the injected
 * callback while still tracking what is pending by id.
 */
#include "engine/notify/desktop/desktop_notifications.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrin::notify {
namespace {

TEST(DesktopNotifications, PrintsEachRequestAndKeepsThePendingSet) {
    std::vector<std::string> printed;
    DesktopNotifications service({.print = [&](std::string_view l) { printed.emplace_back(l); }});
    service.scheduleRepeating(5, "民宿", "新的一天开始了！该开门营业了！", 1'800'000, 86'400'000,
                              "default");
    EXPECT_TRUE(service.pending(5));
    service.cancel(5);
    // The second cancel finds nothing pending and prints nothing, so one schedule and one
    // effective cancel make the two lines expected below.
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
