// The example's main scene (scenes/main.lua) in the game as the player runs it: started
// again while a round is open, and played in a window under a virtual display.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/testing/harness.h"
#include "tests/engine/render/render_fixture.h"
#include "tests/tools/tavrin/CliSupport.h"
#include "tests/tools/tavrin/Screenshots.h"

namespace {

int occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Standard output and error of a shell command, and whether it exited 0.
std::pair<bool, std::string> shell(const std::string& command) {
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return {false, ""};
    std::string output;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) && WEXITSTATUS(status) == 0, output};
}

}  // namespace

// The scene is loaded again while a round it opened is on: the round ends with the load, the
// new load hears each tap once, and its own 过桥 button opens a round again.
TEST(MainScene, StartedAgainItKeepsNothingOfTheLoadBefore) {
    tavrin::test::TempDir data;
    const std::string reload =
        "require('scenes.main').openRound(require('minigames.StickRound'), '过桥') "
        "tavrin.Timer.SetTimeout(1, function() "
        "tavrin.TransitionalManager.Instance:loadScene('Main.lumo') end)";
    const clitest::Result r =
        clitest::runCli("run --quiet --skip-prelude --seconds 8 --data " + data.str() +
                        " --lua \"" + reload + "\" --taps \"6:540,1400 7:194,173\"");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("; 0 uncaught errors, 0 error lines in the log"), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("  round 过桥\n  result 过桥：0 分\n  request checkuser\n"
                            "  screen Hud\n  round 过桥\n"),
              std::string::npos)
        << r.output;
    const std::string log = tavrin::test::readFile(data.str() + "/log.txt");
    EXPECT_EQ(occurrences(log, "stage click at 540,1400: nobody is there"), 1) << log;
}

// Going to the background schedules the customer's and the daily reminders; coming back
// cancels every one of them.
TEST(MainScene, TheBackgroundSchedulesRemindersAndTheForegroundCancelsThem) {
    const std::string lifecycle =
        "local E, G = tavrin.EventManager, tavrin.GameEvent "
        "tavrin.Timer.SetTimeout(1, function() E.luaEvent(G.OnHide) end) "
        "tavrin.Timer.SetTimeout(2, function() E.luaEvent(G.OnShow) end)";
    const clitest::Result r =
        clitest::runCli("run --quiet --skip-prelude --seconds 4 --lua \"" + lifecycle + "\"");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("  reminders scheduled\n"), std::string::npos) << r.output;
    const char* reminders[] = {"已经到店啦，快去招待一下吧~", "新的一天开始了！该开门营业了！",
                               "游乐园奖励记得领取哟~"};
    for (const char* text : reminders) {
        SCOPED_TRACE(text);
        const auto line = r.output.find(text);
        ASSERT_NE(line, std::string::npos) << r.output;
        const auto start = r.output.rfind("[notification ", line);
        ASSERT_NE(start, std::string::npos);
        const std::string id = r.output.substr(start, r.output.find(']', start) - start + 1);
        EXPECT_NE(r.output.find(id + " cancelled", line), std::string::npos) << r.output;
    }
}

// As `make run` plays it: on a first start the player taps through the story; those taps are
// the story's, not the house's, so the house, untouched, plays a round by itself.
TEST(MainScene, AfterTheStoryTheUntouchedHousePlaysARoundByItself) {
    tavrin::test::TempDir data;
    const clitest::Result r = clitest::runCli("run --quiet --data " + data.str());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("taps through the prelude story"), std::string::npos) << r.output;
    const auto round = r.output.find("  round 过桥 (autoplay)\n");
    EXPECT_NE(round, std::string::npos) << r.output;
    EXPECT_NE(r.output.find("  result 过桥：5 分\n", round), std::string::npos) << r.output;
    const std::string log = tavrin::test::readFile(data.str() + "/log.txt");
    EXPECT_EQ(occurrences(log, "stage click at"), 0) << log;
}

// Scripted taps open the first customer's popup, close it and start a stick-bridge round; the
// pictures at three moments show the house, the popup and the round, each unlike the others.
TEST(MainScene, PlayedInAWindowTheTapsOpenThePopupAndARound) {
    if (::access("/usr/bin/xvfb-run", X_OK) != 0) GTEST_SKIP() << "xvfb-run is not installed";
    // The window's screen is half the phone's, 540 x 1170: the customer at the front desk,
    // "好的" over their head, then the display's 过桥.
    const std::string taps = "3.0:270,440 4.5:270,395 5.5:97,86";
    struct Moment {
        const char* name;
        double at;
        const char* account;  // a line the account has by then
    };
    const Moment moments[] = {
        {"house", 2.8, "  screen Hud\n"},
        {"popup", 4.2, "  popup of 小林 with the tutorial\n"},
        {"round", 7.5, "  round 过桥\n"},
    };
    tavrin::test::TempDir dir;
    std::shared_ptr<tavrin::Texture> shots[3];
    for (int i = 0; i < 3; ++i) {
        const Moment& m = moments[i];
        SCOPED_TRACE(m.name);
        tavrin::test::TempDir data;
        const std::string file = dir.file(std::string(m.name) + ".png");
        // SDL's libraries keep what a sanitizer build's leak check cannot tell from ours.
        const auto [ok, output] =
            shell("ASAN_OPTIONS=detect_leaks=0 /usr/bin/xvfb-run -a " + std::string(TAVRIN_CLI) +
                  " run --quiet --skip-prelude --window --data " + data.str() + " --seconds " +
                  std::to_string(m.at - 1.5) + " --taps \"" + taps + "\" --screenshot " + file +
                  " --at " + std::to_string(m.at));
        ASSERT_TRUE(ok) << output;
        EXPECT_NE(output.find(m.account), std::string::npos) << output;
        shots[i] = clitest::screenshot(file);
        ASSERT_TRUE(shots[i]) << output;
        ASSERT_EQ(shots[i]->width(), 540);
        const clitest::Look seen = clitest::look(*shots[i]);
        EXPECT_EQ(seen.opaque, 32 * 32);
        EXPECT_GT(seen.colours, 8u) << "not blank";
    }
    for (int a = 0; a < 3; ++a)
        for (int b = a + 1; b < 3; ++b)
            EXPECT_GT(clitest::differingPoints(*shots[a], *shots[b]), 100)
                << moments[a].name << " and " << moments[b].name << " look alike";
    // Whether the picture is orange at (x, y) from the bottom left: a button not darkened.
    const auto orange = [](tavrin::Texture& shot, int x, int y) {
        const auto p = tavrin::test::pixelAt(shot, x, 1170 - y);
        return p.r > 200 && p.g < 150 && p.b < 100;
    };
    // The display makes way for the round: its 过桥 is in the house, not over the round.
    EXPECT_TRUE(orange(*shots[0], 97, 86));
    EXPECT_FALSE(orange(*shots[2], 97, 86));
    // The tutorial darkens the popup but for its hole over "好的".
    EXPECT_TRUE(orange(*shots[1], 270, 395)) << "好的 shows through the tutorial's hole";
    EXPECT_FALSE(orange(*shots[0], 270, 395));
}
