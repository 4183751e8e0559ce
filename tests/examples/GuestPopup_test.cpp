// The customer popup (ui/GuestPopup.lua) in the game as the player runs it: published, served
// and started, with scripted taps on the first customer at the front desk.
#include <gtest/gtest.h>

#include <string>

#include "engine/testing/harness.h"
#include "tests/tools/tavrin/CliSupport.h"

namespace {

// The first customer at the front desk 3 s in, and the popup's "好的" over their head, on
// the player's 1080 x 2340 screen (pixels from the bottom left).
constexpr const char* kCustomer = "540,880";
constexpr const char* kClose = "540,790";

std::string runWithTaps(const std::string& data, const std::string& taps) {
    const clitest::Result r = clitest::runCli("run --quiet --skip-prelude --seconds 6 --data " +
                                              data + " --taps \"" + taps + "\"");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return r.output;
}

}  // namespace

TEST(GuestPopup, ATapOnACustomerOpensTheirPopupWithTheTutorialOnTheFirstStartOnly) {
    tavrin::test::TempDir data;
    const std::string tap = std::string("3.0:") + kCustomer;
    const std::string first = runWithTaps(data.str(), tap + " 4.0:" + kClose);
    EXPECT_NE(first.find("  popup of 小林 with the tutorial\n"), std::string::npos) << first;
    EXPECT_NE(first.find("the scripts answered: stage click at 540,880: 小林's popup"),
              std::string::npos)
        << first;
    // The tap on "好的" closed the popup and is not heard by the customer beneath.
    EXPECT_EQ(first.find("  popup of 小林\n"), std::string::npos) << first;

    const std::string again = runWithTaps(data.str(), tap);
    EXPECT_NE(again.find("  popup of 小林\n"), std::string::npos) << again;
    EXPECT_EQ(again.find("with the tutorial"), std::string::npos) << "seen once: " << again;

    // A tutorial that was never closed shows again on the next start.
    tavrin::test::TempDir fresh;
    runWithTaps(fresh.str(), tap);
    EXPECT_NE(runWithTaps(fresh.str(), tap).find("  popup of 小林 with the tutorial\n"),
              std::string::npos);
}

// A customer stands with their feet in the display's "排行榜" button (886,94 to 886,252 on
// the player's screen): a tap on the button is the button's, one on the customer above it
// opens their popup.
TEST(GuestPopup, ATapOnAButtonOfTheDisplayIsNotHeardByTheCustomerBeneath) {
    const std::string underTheButton =
        "local Main = require('scenes.main') local v = Main.visits[1] "
        "local w = tavrin.Utils.ViewportToWorld(886 / 1080, 120 / 2340) "
        "local y = w.y - v.guest:GetChild(0).localPosition.y "
        "v.route, v.stayLeft, v.at = nil, 60, { x = w.x, y = y } v.agent:LuaWarp(w.x, y)";
    struct Case {
        const char* name;
        const char* tap;
        bool popup;
        bool leaderboard;
    };
    for (const Case& c : {Case{"on the button", "4.0:886,173", false, true},
                          Case{"on the customer above it", "4.0:886,320", true, false}}) {
        SCOPED_TRACE(c.name);
        tavrin::test::TempDir data;
        const clitest::Result r =
            clitest::runCli("run --quiet --skip-prelude --seconds 3 --data " + data.str() +
                            " --lua \"" + underTheButton + "\" --taps " + c.tap);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.output.find("  popup of 小林") != std::string::npos, c.popup) << r.output;
        EXPECT_EQ(r.output.find("  request fetch (leaderboard)") != std::string::npos,
                  c.leaderboard)
            << r.output;
    }
}
