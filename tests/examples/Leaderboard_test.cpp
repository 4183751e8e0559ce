// The leaderboard screen (ui/Leaderboard.lua) in the game as the player runs it, asking the
// offline game server (`tavrin serve --game`) with answers of the test's own.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/testing/harness.h"
#include "tests/tools/tavrin/CliSupport.h"

namespace {

// An empty tap on the stage first (the house then plays no round by itself), then one on the
// display's "排行榜" once the first customer has paid and the score is reported.
constexpr const char* kTaps = "3:540,2000 17:886,173";

clitest::Result play(const std::string& gameServer, const std::string& data) {
    return clitest::runCli("run --quiet --skip-prelude --seconds 17 --data " + data +
                           " --game-server " + gameServer + " --taps \"" + kTaps + "\"");
}

nlohmann::json board(int players) {
    nlohmann::json list = nlohmann::json::array();
    for (int i = 1; i <= players; ++i)
        list.push_back({{"uid", "npc" + std::to_string(i)},
                        {"name", "店" + std::to_string(i)},
                        {"avatar", "[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1]"},
                        {"score", 100 * i}});
    return {{"leaderboard", {{"size", 50}, {"players", list}}}};
}

}  // namespace

// The rows come from the served answer, best first, with the player's own reported score; the
// list shows ten rows at most.
TEST(Leaderboard, IsFilledFromTheGameServersAnswer) {
    struct Case {
        const char* name;
        int players;
        std::string shown;  // the account's line, as a pattern
    };
    const Case cases[] = {
        {"two inns and the player", 2, "leaderboard of 3: 店2 200, 店1 100, 客人[0-9]{4} 30"},
        {"more than the list holds", 12,
         "leaderboard of 13: 店12 1200, 店11 1100, 店10 1000, 店9 900, 店8 800, 店7 700, "
         "店6 600, 店5 500, 店4 400, 店3 300"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tavrin::test::TempDir site, data;
        const std::string answers = site.str() + "/GameServer.json";
        tavrin::test::writeFile(answers, board(c.players).dump());
        clitest::Served server({site.str(), "--game", answers});
        ASSERT_TRUE(server.started() && clitest::accepts(server.port())) << "the game server is up";
        const clitest::Result r = play(server.url(), data.str());
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_NE(r.output.find("  request report (30 coins)\n  request fetch (leaderboard)\n"),
                  std::string::npos)
            << r.output;
        EXPECT_TRUE(std::regex_search(r.output, std::regex("\n  " + c.shown + "\n"))) << r.output;
    }
}

TEST(Leaderboard, SaysSoWhenTheServerDoesNotAnswer) {
    const clitest::RefusingPort down;
    tavrin::test::TempDir data;
    const clitest::Result r =
        clitest::runCli("run --quiet --skip-prelude --seconds 12 --data " + data.str() +
                        " --game-server http://127.0.0.1:" + std::to_string(down.port()) +
                        " --taps \"3:540,2000 4:886,173\"");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(
        r.output.find("  request fetch (leaderboard)\n  the leaderboard could not be fetched\n"),
        std::string::npos)
        << r.output;
}
