// The game server offline: the app's own requests answered through the real HTTP client, and
// bad requests refused without harm.
#include "tools/tavrin/game_server.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "app/Deployment.h"
#include "app/SingleTon.h"
#include "engine/testing/harness.h"
#include "online/GameManager.h"
#include "tests/app/GameServicesFixture.h"
#include "tools/tavrin/content_server.h"

namespace {

using nlohmann::json;
using tavrin::cli::ContentServer;
using tavrin::cli::GameServer;

// The clock handed to the game server, so the time answer can be compared exactly. The value lies
// below 2147483647 and so fits the std::int32_t that RequestBackgroundTime passes to its callback.
constexpr std::int64_t kNow = 1709800000;

// The three players fill the board exactly (size 3), so a further player with a score must push
// one out. Rewards exist for two ranks, which leaves the third row without any.
json settings() {
    return json::parse(R"({
      "leaderboard": {
        "size": 3,
        "players": [
          {"uid": "npc-1", "name": "山茶客栈", "avatar": "[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1]", "score": 500},
          {"uid": "npc-2", "name": "海风民宿", "avatar": "[2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2]", "score": 300},
          {"uid": "npc-3", "name": "小鹿旅舍", "avatar": "[3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3,3]", "score": 100}
        ],
        "rewards": [{"reward": [50, 2], "rewardType": [1, 2]}, {"reward": [20], "rewardType": [1]}]
      },
      "codes": {"answers": {"WELCOME": "兑换成功"}, "unknown": "兑换码无效"},
      "responses": {"/report.php": {"code": 0, "msg": "ok"}}
    })");
}

// The offline server on loopback, with the app's game server and time service pointed at it.
class GameServerTest : public ::testing::Test {
protected:
    // The base URL can be read only after the server has been constructed, so the deployment is
    // changed in the body. Both addresses must be set before a test sends its first request
    // through the manager.
    GameServerTest() : game(settings(), [] { return kNow; }), server({}, 0, &game) {
        Deployment d = Deployment::current();
        d.gameServer = d.timeServer = server.baseUrl();
        Deployment::set(d);
    }

    GameManager& manager() { return *SingleTon<GameManager>::Instance(); }
    // The leaderboard as the app reads it: "uid name score" per row.
    std::vector<std::string> board() {
        // The callback writes to this local by reference, so settle() must have let the request
        // finish before the function returns.
        std::optional<std::vector<RankInfo>> rows;
        manager().SendFetchRequest(
            "me", 1, [&](std::optional<std::vector<RankInfo>> r) { rows = std::move(r); });
        EXPECT_TRUE(services.settle());
        std::vector<std::string> seen;
        // A failed fetch leaves the optional empty and yields an empty list here; the caller's
        // comparison then fails without an empty optional being read.
        for (const RankInfo& row : rows.value_or(std::vector<RankInfo>{}))
            seen.push_back(row.uid + " " + row.name + " " + std::to_string(row.score));
        return seen;
    }

    // Declared before the server, which is given its address: members are built in this order and
    // destroyed in reverse, so the server is gone before the game it points to.
    GameServer game;
    ContentServer server;
    // Last, so its client's kept-alive connections close before the server stops.
    tavrin::test::GameServices services;
};

// One player's life in order: unknown, created, scored, renamed. Each step relies on what the one
// before it stored in the server, so the steps cannot be reordered.
TEST_F(GameServerTest, AnswersTheAppsRequestsAndKeepsScoresInMemory) {
    std::vector<bool> known;
    // A failing ASSERT leaves only this lambda, not the test. The comparison of `known` further
    // down still notices an answer that did not come.
    const auto checkUser = [&] {
        manager().SendCheckUserRequest("me", [&](bool k) { known.push_back(k); });
        ASSERT_TRUE(services.settle());
    };
    checkUser();
    int done = 0;
    // The seventeen avatar numbers all differ and the last is negative, so a swapped position or a
    // lost sign would show when the avatar is read back from the board.
    manager().SendInituserRequest("me", "新店主", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                                  16, -17, [&] { ++done; });
    ASSERT_TRUE(services.settle());
    checkUser();
    EXPECT_EQ(known, (std::vector<bool>{false, true}));
    // A new player is on the board once it has a score; the board keeps its best one.
    EXPECT_EQ(board(), (std::vector<std::string>{"npc-1 山茶客栈 500", "npc-2 海风民宿 300",
                                                 "npc-3 小鹿旅舍 100"}));
    // Each report is settled before the next is sent, so 400 is stored before 50 arrives. The
    // lower score must not replace it: 400 then ranks between 500 and 300, and npc-3 with 100
    // drops off the board.
    manager().SendReportRequest("me", 400, [&] { ++done; });
    ASSERT_TRUE(services.settle());
    manager().SendReportRequest("me", 50, [&] { ++done; });
    ASSERT_TRUE(services.settle());
    manager().SendChangeNameRequest("me", "海边小店", [&] { ++done; });
    ASSERT_TRUE(services.settle());
    EXPECT_EQ(board(), (std::vector<std::string>{"npc-1 山茶客栈 500", "me 海边小店 400",
                                                 "npc-2 海风民宿 300"}))
        << "the size keeps the top three";
    // One for the creation, two for the reports and one for the new name: a report that does not
    // raise the score still calls back.
    EXPECT_EQ(done, 4);

    // The rows carry the avatar as sent and the rewards of their rank.
    std::optional<std::vector<RankInfo>> rows;
    manager().SendFetchRequest("me", 1, [&](auto r) { rows = std::move(r); });
    ASSERT_TRUE(services.settle());
    ASSERT_TRUE(rows && rows->size() == 3);
    EXPECT_EQ((*rows)[1].avatar, "[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,-17]");
    EXPECT_EQ((*rows)[0].reward, (std::vector<std::int32_t>{50, 2}));
    // The second row takes the second rewards entry, while the third row is beyond the list and
    // has an empty reward.
    EXPECT_EQ((*rows)[1].rewardType, (std::vector<std::int32_t>{1}));
    EXPECT_TRUE((*rows)[2].reward.empty());

    // Both codes are sent before the single settle, so the answers may come in either order.
    // Sorting by bytes fixes it: the texts first differ at 成 (E6...) and 码 (E7...), which puts the
    // success first.
    std::vector<std::string> codes;
    for (const char* code : {"WELCOME", "NOPE"})
        manager().SendExchangeCodeRequest("me", code,
                                          [&](const std::string& a) { codes.push_back(a); });
    ASSERT_TRUE(services.settle());
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (std::vector<std::string>{"兑换成功", "兑换码无效"}));

    std::vector<std::int32_t> times;
    manager().RequestBackgroundTime([&](std::int32_t t) { times.push_back(t); });
    ASSERT_TRUE(services.settle());
    EXPECT_EQ(times, std::vector<std::int32_t>{kNow});
}

// Speaks to the server with a plain HTTP client, because these requests have to be malformed in
// ways chosen here. One server takes all the rows in turn, so a row that stopped it would make the
// next one fail.
TEST_F(GameServerTest, RefusesBadRequestsWithAJsonErrorAndKeepsServing) {
    struct Case {
        const char* name;
        const char* method;
        const char* path;
        const char* contentType;
        std::string body;
        int status;
    };
    const char* const form = "application/x-www-form-urlencoded";
    // Some rows sit right at a limit: 2147483648 is one more than a signed 32-bit score can hold,
    // 12abc starts with valid digits, and the escaped avatar reads [1,2], two numbers in place of
    // 17. A known path with the wrong method gives 405, an unknown path 404.
    const Case cases[] = {
        {"unknown path", "POST", "/shop.php", form, "uid=me", 404},
        {"unknown path, GET", "GET", "/nothing.txt", "", "", 404},
        {"bad escape", "POST", "/leaderboard.php", form, "cmd=checkuser&uid=%zz", 400},
        {"cut escape", "POST", "/leaderboard.php", form, "cmd=checkuser&uid=a%4", 400},
        {"part without =", "POST", "/leaderboard.php", form, "cmd=checkuser&uid", 400},
        {"malformed JSON", "POST", "/leaderboard.php", "application/json", "{\"cmd\":", 400},
        {"JSON not an object", "POST", "/leaderboard.php", "application/json", "[1]", 400},
        {"JSON nested value", "POST", "/code.php", "application/json",
         R"({"uid":"me","code":{"a":1}})", 400},
        {"other body", "POST", "/leaderboard.php", "text/plain", "cmd=checkuser&uid=me", 415},
        {"no uid", "POST", "/leaderboard.php", form, "cmd=checkuser", 400},
        {"no cmd", "POST", "/leaderboard.php", form, "uid=me", 400},
        {"unknown cmd", "POST", "/leaderboard.php", form, "cmd=wipe&uid=me", 400},
        {"score not a number", "POST", "/leaderboard.php", form, "cmd=report&uid=npc-1&score=12abc",
         400},
        {"score beyond 32 bits", "POST", "/leaderboard.php", form,
         "cmd=report&uid=npc-1&score=2147483648", 400},
        {"report for an unknown user", "POST", "/leaderboard.php", form,
         "cmd=report&uid=me&score=9", 400},
        {"bad avatar", "POST", "/leaderboard.php", form,
         "cmd=changeavatar&uid=npc-1&avatar=%5B1%2C2%5D", 400},
        {"no code", "POST", "/code.php", form, "uid=me", 400},
        {"leaderboard by GET", "GET", "/leaderboard.php", "", "", 405},
        {"time by POST", "POST", "/Server/time", form, "uid=me", 405},
    };
    httplib::Client client("127.0.0.1", server.port());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // GET rows send neither body nor content type; their empty strings only fill the fields.
        const auto res = std::string(c.method) == "GET"
                             ? client.Get(c.path)
                             : client.Post(c.path, c.body, c.contentType);
        // The result is empty when no HTTP response arrived at all, so the test has to stop before
        // reading the status.
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
        // With exceptions turned off, a body that is not JSON becomes a discarded value, which is
        // no object; the next check then reports it with the body's text.
        const json body = json::parse(res->body, nullptr, false);
        ASSERT_TRUE(body.is_object()) << res->body;
        // A missing code reads as 0, which equals none of the expected statuses.
        EXPECT_EQ(body.value("code", 0), c.status);
        EXPECT_FALSE(body.value("msg", std::string()).empty());
    }
    // Nothing was stored by the refused requests, and the server still answers.
    EXPECT_EQ(board(), (std::vector<std::string>{"npc-1 山茶客栈 500", "npc-2 海风民宿 300",
                                                 "npc-3 小鹿旅舍 100"}));
    // The answer configured under "responses" is compared as text, so key order and spacing count
    // as well.
    const auto canned = client.Post("/report.php", "content=boom", form);
    ASSERT_TRUE(canned);
    EXPECT_EQ(canned->body, R"({"code":0,"msg":"ok"})");
    // A JSON body with the same fields is a request like the form.
    const auto asJson =
        client.Post("/leaderboard.php", R"({"cmd":"checkuser","uid":"npc-2"})", "application/json");
    ASSERT_TRUE(asJson);
    EXPECT_EQ(json::parse(asJson->body).at("data"), true);
}

// The constructor does the checking, and each message must contain the part that tells the user
// where to look in the settings.
TEST(GameServerSettings, MalformedSettingsAreRefusedWithWhere) {
    struct Case {
        const char* settings;
        const char* message;
    };
    // Each message is a fragment to be found in the error, not the whole text. The row with score
    // 1.5 also lacks an avatar, yet its error must name the score.
    const Case cases[] = {
        {"[]", "the file is not a JSON object"},
        {R"({"leaderboard": {"size": 0}})", "leaderboard.size"},
        {R"({"leaderboard": {"players": [{"uid": "a", "name": "b", "avatar": "[1]", "score": 1}]}})",
         "avatar must be 17 numbers"},
        {R"({"leaderboard": {"players": [{"uid": "a", "name": "b", "score": 1.5}]}})", "score"},
        {R"({"leaderboard": {"players": [{"uid": 1, "name": "b", "score": 1,
            "avatar": "[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1]"}]}})",
         "uid must be text"},
        {R"({"leaderboard": {"rewards": [{"reward": ["x"]}]}})", "leaderboard.rewards"},
        {R"({"codes": {"answers": {"A": 1}}})", "codes.answers"},
        {R"({"responses": {"report.php": {}}})", "paths must start with /"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        try {
            // A typing mistake in a row's JSON is not taken for a refusal: the parser's exception
            // does not derive from std::runtime_error, so it escapes the catch below and fails the
            // test.
            GameServer server(json::parse(c.settings));
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    tavrin::test::TempDir dir;
    // The text stops after the colon, so parsing itself fails. fromFile must report that as a
    // std::runtime_error, which the JSON library's own parse error is not.
    tavrin::test::writeFile(dir.file("broken.json"), "{\"leaderboard\":");
    EXPECT_THROW(GameServer::fromFile(dir.file("broken.json")), std::runtime_error);
}

}  // namespace
