/*
 * Tests GameManager's server requests, touch tracking and pause and focus events against local
 * HTTP servers and a simulated world. A request test sets the server's reply, calls a Send method,
 * lets the services settle, and only then reads what the server recorded, what the callback
 * received and what was logged. A touch test queues pointer changes, which reach the manager when
 * the harness steps a frame, then compares the manager's tracking fields, the trail's position and
 * the recorded events. The manager comes from SingleTon in both fixtures, and script tests reach
 * the same object through the Lua environment.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/SingleTon.h"
#include "core/EventManager.h"
#include "core/LogManager.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/scene/transform.h"
#include "engine/storage/storage.h"
#include "lua/LuaManager.h"
#include "online/GameManager.h"
#include "tests/app/GameServicesFixture.h"

using namespace tavrin;
using test::Reply;

namespace {

// These two values must be the ones the server time request really carries. One test compares them
// with the query sent and another searches all log output for them, and that search would prove
// nothing if they differed from the real ones.
constexpr const char* kSign = "0123456789abcdef0123456789abcdef";
constexpr const char* kAppId = "abcdefgh12345678";

class GameManagerTest : public ::testing::Test {
protected:
    // Hands the addresses of both servers to the services, so the servers have to outlive them.
    // Members are built in declaration order and destroyed in reverse, which is why the servers
    // are declared first.
    GameManagerTest() : services(&server, &timeServer) {}

    GameManager& manager() { return *SingleTon<GameManager>::Instance(); }
    // A log file that does not exist reads as an empty string, so a test can compare with "" to
    // show that nothing was written.
    static std::string logFile() {
        return storage::exists(LogManager::logPath()) ? storage::readAll(LogManager::logPath())
                                                      : "";
    }
    // Counts the exceptions the harness has recorded so far. Tests with several cases call
    // clearLog before each one, so that the count belongs to that case alone.
    std::size_t exceptions() const {
        return services.harness.messagesOf(log::Kind::Exception).size();
    }
    // Fills RankInfo by position, so the arguments must stay in the order of its fields. The two
    // integer lists have the same type, and swapping them would still compile.
    static RankInfo row(std::string name, std::string avatar, std::vector<std::int32_t> reward,
                        std::vector<std::int32_t> rewardType, std::int32_t score, std::string uid) {
        return {std::move(name), std::move(avatar), std::move(reward), std::move(rewardType),
                score,           std::move(uid)};
    }

    test::HttpTestServer server;
    test::HttpTestServer timeServer{test::HttpServerOptions{true}};
    test::GameServices services;
};

// The form-encoded text of [1,2,...,17]: %5B and %5D are the brackets and %2C is the comma.
const char* const kAvatar1To17 =
    "%5B1%2C2%2C3%2C4%2C5%2C6%2C7%2C8%2C9%2C10%2C11%2C12%2C13%2C14%2C15%2C16%2C17%5D";

TEST_F(GameManagerTest, AvatarTextIsTheNumbersInBracketsJoinedByCommas) {
    EXPECT_EQ(GameManager::avatarText({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}),
              "[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17]");
    // The smallest 32-bit value is written as -2147483647 - 1 because the literal 2147483648 does
    // not fit an int. The case shows that both ends of the range and repeated zeros keep their
    // full text.
    EXPECT_EQ(GameManager::avatarText(
                  {-1, 0, -2147483647 - 1, 2147483647, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -17}),
              "[-1,0,-2147483648,2147483647,0,0,0,0,0,0,0,0,0,0,0,0,-17]");
}

// Compares whole bodies, so field order and escaping count as well as the values. A space becomes
// +, Chinese text becomes its percent-encoded UTF-8 bytes, and & and = inside a name become %26
// and %3D, so that they cannot start a new field.
TEST_F(GameManagerTest, EveryRequestPostsItsFormByteForByte) {
    struct Case {
        const char* name;
        std::function<void(GameManager&)> send;
        const char* path;
        std::string body;
    };
    // Each case passes nullptr as its callback, so the table also shows that a request works when
    // no one waits for the answer. The exchange request differs from the others: it has its own
    // path and no cmd field.
    const std::vector<Case> cases = {
        {"inituser",
         [](GameManager& g) {
             g.SendInituserRequest("u 1", "小明", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                                   16, 17, nullptr);
         },
         "/leaderboard.php",
         std::string("cmd=inituser&uid=u+1&name=%E5%B0%8F%E6%98%8E&avatar=") + kAvatar1To17},
        {"checkuser", [](GameManager& g) { g.SendCheckUserRequest("u1", nullptr); },
         "/leaderboard.php", "cmd=checkuser&uid=u1"},
        {"report", [](GameManager& g) { g.SendReportRequest("u1", -5, nullptr); },
         "/leaderboard.php", "cmd=report&uid=u1&score=-5"},
        {"fetch", [](GameManager& g) { g.SendFetchRequest("u1", 20240307, nullptr); },
         "/leaderboard.php", "cmd=fetch&uid=u1&today=20240307"},
        {"changename", [](GameManager& g) { g.SendChangeNameRequest("u1", "a&b=c", nullptr); },
         "/leaderboard.php", "cmd=changename&uid=u1&name=a%26b%3Dc"},
        {"changeavatar",
         [](GameManager& g) {
             g.SendChangeAvatarRequest("u1", -1, 0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                                       -17, nullptr);
         },
         "/leaderboard.php",
         "cmd=changeavatar&uid=u1&avatar=%5B-1%2C0%2C3%2C4%2C5%2C6%2C7%2C8%2C9%2C10%2C11%2C12%"
         "2C13%2C14%2C15%2C16%2C-17%5D"},
        {"exchange code", [](GameManager& g) { g.SendExchangeCodeRequest("u1", "AB-12", nullptr); },
         "/code.php", "uid=u1&code=AB-12"},
    };
    server.onPost("/leaderboard.php", Reply{200, "{}"});
    server.onPost("/code.php", Reply{200, "{}"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server keeps the requests of earlier cases, so the check is that the count grows by
        // exactly one and that the newest entry matches.
        const std::size_t before = server.requests().size();
        c.send(manager());
        // The request finishes only while the services settle. If they do not, there is no
        // finished exchange to inspect, so the test stops here.
        ASSERT_TRUE(services.settle());
        const auto all = server.requests();
        ASSERT_EQ(all.size(), before + 1);
        EXPECT_EQ(all.back().method, "POST");
        EXPECT_EQ(all.back().path, c.path);
        EXPECT_EQ(all.back().body, c.body);
        EXPECT_EQ(all.back().header("Content-Type"), "application/x-www-form-urlencoded");
    }
    EXPECT_EQ(exceptions(), 0u);
}

TEST_F(GameManagerTest, AnswersReachTheirCallbacks) {
    std::vector<std::string> seen;
    // A new reply replaces the previous one for the same path, so each request has to settle
    // before the next answer for its path is set.
    auto answer = [&](const char* path, std::string body) {
        server.onPost(path, Reply{200, std::move(body), "application/json"});
    };

    answer("/leaderboard.php", R"({"code":0,"data":true})");
    manager().SendCheckUserRequest("u", [&](bool known) { seen.push_back(known ? "T" : "F"); });
    ASSERT_TRUE(services.settle());
    // A code other than 0 does not hold back the answer: data is still delivered, here as false.
    answer("/leaderboard.php", R"({"code":7,"msg":"ignored","data":false})");
    manager().SendCheckUserRequest("u", [&](bool known) { seen.push_back(known ? "T" : "F"); });
    ASSERT_TRUE(services.settle());

    answer("/code.php", R"({"code":3,"data":"兑换成功"})");
    manager().SendExchangeCodeRequest("u", "c", [&](const std::string& d) { seen.push_back(d); });
    ASSERT_TRUE(services.settle());

    // Commands that return nothing do not read the body at all.
    answer("/leaderboard.php", "not json");
    manager().SendReportRequest("u", 1, [&] { seen.push_back("report"); });
    manager().SendChangeNameRequest("u", "n", [&] { seen.push_back("name"); });
    ASSERT_TRUE(services.settle());
    // Must come before the sort, because seen.begin() + 3 is valid only if at least three entries
    // exist.
    ASSERT_EQ(seen.size(), 5u);
    // Sorts only the last two entries. The first three were settled one at a time, so their order
    // is fixed and is itself part of the check.
    std::sort(seen.begin() + 3, seen.end());  // the two may finish in either order

    EXPECT_EQ(seen, (std::vector<std::string>{"T", "F", "兑换成功", "name", "report"}));
    EXPECT_EQ(exceptions(), 0u);
}

// The callback receives an optional list: an empty array gives a list without rows, while null or
// an absent data field gives no list at all. A caller can therefore tell "no rows" from "no data".
TEST_F(GameManagerTest, FetchDistinguishesNullFromEmptyRows) {
    struct Case {
        const char* body;
        std::optional<std::vector<RankInfo>> expected;
    };
    // In the last case the second row has only a name and a score. Its absent fields become empty
    // strings and empty lists, and the row is kept.
    const std::vector<Case> cases = {
        {R"({"code":0,"data":[]})", std::vector<RankInfo>{}},
        {R"({"code":0,"data":null})", std::nullopt},
        {R"({"code":0})", std::nullopt},
        {R"({"code":0,"data":[{"name":"甲","avatar":"[1,2]","reward":[5,-6],"rewardType":[1],
             "score":99,"uid":"a1"},{"name":"b","score":-3}]})",
         std::vector<RankInfo>{row("甲", "[1,2]", {5, -6}, {1}, 99, "a1"),
                               row("b", "", {}, {}, -3, "")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        server.onPost("/leaderboard.php", Reply{200, c.body, "application/json"});
        // Collects every call instead of keeping the latest value, so that a callback that never
        // ran is not mistaken for one that received no list, and a double call is noticed too.
        std::vector<std::optional<std::vector<RankInfo>>> calls;
        manager().SendFetchRequest("u", 1, [&](std::optional<std::vector<RankInfo>> rows) {
            calls.push_back(std::move(rows));
        });
        ASSERT_TRUE(services.settle());
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0], c.expected);
    }
}

TEST_F(GameManagerTest, AFailedRequestCallsNothingAndLogsNothing) {
    int called = 0;
    auto sendAll = [&] {
        manager().SendCheckUserRequest("u", [&](bool) { ++called; });
        manager().SendFetchRequest("u", 1, [&](auto) { ++called; });
        manager().SendReportRequest("u", 1, [&] { ++called; });
        manager().SendExchangeCodeRequest("u", "c", [&](const std::string&) { ++called; });
    };
    // Both bodies would be good answers with status 200, so it is the status 500 alone that keeps
    // the callbacks from running.
    server.onPost("/leaderboard.php", Reply{500, R"({"code":0,"data":true})"});
    server.onPost("/code.php", Reply{500, R"({"code":0,"data":"x"})"});
    sendAll();
    ASSERT_TRUE(services.settle());
    // Four calls give four requests, so a failed request is not sent again.
    EXPECT_EQ(server.requests().size(), 4u);

    Deployment unreachable = Deployment::current();
    // The URL is read while the local server still exists, and the server is destroyed when the
    // lambda returns. What remains is a well-formed address at which that server no longer
    // answers, so the second round fails without any HTTP status.
    unreachable.gameServer = [] {
        test::HttpTestServer closed;
        return closed.baseUrl();
    }();
    Deployment::set(unreachable);
    sendAll();
    ASSERT_TRUE(services.settle());

    EXPECT_EQ(called, 0);
    EXPECT_EQ(logFile(), "");
    EXPECT_EQ(exceptions(), 0u);
}

TEST_F(GameManagerTest, AnAnswerThatIsNotTheExpectedJsonIsOneUncaughtError) {
    struct Case {
        int type;
        const char* body;
    };
    // Each body breaks one expectation: text that is not JSON, a wrong outer type, or a field of
    // the wrong type. A code given as a string fails even though data is good, 1.5 is not accepted
    // as an integer, 2147483648 is one above the largest 32-bit value, and the last body lacks its
    // closing brace.
    const std::vector<Case> cases = {
        {RankRequestInfo::kCheckUser, "not json"},
        {RankRequestInfo::kCheckUser, "[true]"},
        {RankRequestInfo::kCheckUser, R"({"data":"yes"})"},
        {RankRequestInfo::kCheckUser, R"({"code":"0","data":true})"},
        {RankRequestInfo::kFetch, ""},
        {RankRequestInfo::kFetch, R"({"data":{}})"},
        {RankRequestInfo::kFetch, R"({"data":[1]})"},
        {RankRequestInfo::kFetch, R"({"data":[{"score":"high"}]})"},
        {RankRequestInfo::kFetch, R"({"data":[{"reward":[1.5]}]})"},
        {RankRequestInfo::kFetch, R"({"data":[{"score":2147483648}]})"},
        {RankRequestInfo::kExchangeCode, R"({"data":5})"},
        {RankRequestInfo::kExchangeCode, R"({"data":"ok")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // Both paths get the same body, so the case's type only has to choose which method is
        // called.
        server.onPost("/leaderboard.php", Reply{200, c.body});
        server.onPost("/code.php", Reply{200, c.body});
        services.harness.clearLog();
        int called = 0;
        if (c.type == RankRequestInfo::kCheckUser)
            manager().SendCheckUserRequest("u", [&](bool) { ++called; });
        else if (c.type == RankRequestInfo::kFetch)
            manager().SendFetchRequest("u", 1, [&](auto) { ++called; });
        else
            manager().SendExchangeCodeRequest("u", "c", [&](const std::string&) { ++called; });
        ASSERT_TRUE(services.settle());
        // The error must come before the callback: a bad answer gives exactly one exception and no
        // call with partly read data.
        EXPECT_EQ(called, 0);
        EXPECT_EQ(exceptions(), 1u);
    }
}

TEST_F(GameManagerTest, ServerTimeRequestCarriesBothCredentialsInOrder) {
    timeServer.onGet(
        "/Server/time",
        Reply{200, R"({"code":0,"msg":"ok","data":{"now_time":1709800000,"zone":8}})"});
    std::vector<std::int32_t> times;
    manager().RequestBackgroundTime([&](std::int32_t t) { times.push_back(t); });
    ASSERT_TRUE(services.settle());

    // Guards the index on the next line, which would be out of range if no request had arrived.
    ASSERT_EQ(timeServer.requests().size(), 1u);
    const test::RecordedRequest sent = timeServer.requests()[0];
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.path, "/Server/time");
    // Compares the complete query, so the order of the two parameters matters as well as their
    // values.
    EXPECT_EQ(sent.query, std::string("sign=") + kSign + "&app_id=" + kAppId);
    EXPECT_EQ(times, std::vector<std::int32_t>{1709800000});
    EXPECT_NE(logFile().find("Log : RequestTime---------------\n"), std::string::npos);
}

TEST_F(GameManagerTest, ServerTimeWithoutNowTimeOrWithABadBody) {
    struct Case {
        const char* body;
        std::size_t errors;
    };
    // An absent now_time, or absent data, is passed over without an error, while a value that
    // cannot be read is one exception. 4294967296 is 2 to the power of 32 and would turn into 0 if
    // it were cut to 32 bits, so it has to be refused. In none of the cases does the callback run.
    for (const Case& c : {Case{R"({"code":0,"data":{}})", 0}, Case{R"({"code":0})", 0},
                          Case{R"({"data":{"now_time":"soon"}})", 1}, Case{"<html>", 1},
                          Case{R"({"data":{"now_time":4294967296}})", 1}}) {
        SCOPED_TRACE(c.body);
        timeServer.onGet("/Server/time", Reply{200, c.body});
        services.harness.clearLog();
        int called = 0;
        manager().RequestBackgroundTime([&](std::int32_t) { ++called; });
        ASSERT_TRUE(services.settle());
        EXPECT_EQ(called, 0);
        EXPECT_EQ(exceptions(), c.errors);
    }
    // No callback given: the answer is still read, and nothing fails.
    timeServer.onGet("/Server/time", Reply{200, R"({"data":{"now_time":5}})"});
    services.harness.clearLog();
    manager().RequestBackgroundTime(nullptr);
    ASSERT_TRUE(services.settle());
    EXPECT_EQ(exceptions(), 0u);
}

TEST_F(GameManagerTest, FailedServerTimeIsLoggedWithoutTheCredentials) {
    timeServer.onGet("/Server/time", Reply{503, "busy"});
    int called = 0;
    manager().RequestBackgroundTime([&](std::int32_t) { ++called; });
    ASSERT_TRUE(services.settle());
    EXPECT_EQ(called, 0);

    const std::string log = logFile();
    EXPECT_NE(log.find("Log : RequestBackgroundTime  Error  "), std::string::npos) << log;
    // Gathers the three places where text could appear: the log file, the console lines and the
    // harness messages. The parameter name sign= is searched for too, so a logged URL is caught
    // even if its values were changed.
    std::vector<std::string> everything = {log};
    for (const auto& line : services.harness.consoleLines()) everything.push_back(line);
    for (const auto& m : services.harness.messages()) everything.push_back(m.condition);
    for (const std::string& text : everything) {
        EXPECT_EQ(text.find(kSign), std::string::npos) << text;
        EXPECT_EQ(text.find(kAppId), std::string::npos) << text;
        EXPECT_EQ(text.find("sign="), std::string::npos) << text;
    }
}

TEST_F(GameManagerTest, ScriptsCallTheRequestsWithLuaCallbacks) {
    script::Vm& vm = *SingleTon<LuaManager>::Instance()->luaEnv;
    server.onPost("/leaderboard.php",
                  Reply{200, R"({"data":[{"name":"甲","reward":[4,5],"score":12,"uid":"a"}]})"});
    // Rows and rewards arrive as Lua tables counted from 1, so reward[2] of [4,5] is 5. The
    // variable fetched is global because the test reads it back by name after the callback has
    // run.
    vm.run(R"(
        local gm = tavrin.GameManager.Instance
        gm:SendFetchRequest("u9", 2, function(rows)
            fetched = rows[1].name .. ":" .. rows[1].score .. ":" .. rows[1].reward[2]
        end))");
    ASSERT_TRUE(services.settle());
    EXPECT_EQ(vm.global<std::string>("fetched"), "甲:12:5");

    // An absent list reaches the script as nil, matching the empty optional on the C++ side.
    server.onPost("/leaderboard.php", Reply{200, R"({"data":null})"});
    vm.run(R"(
        tavrin.GameManager.Instance:SendFetchRequest("u9", 2, function(rows)
            nullRows = (rows == nil)
        end))");
    ASSERT_TRUE(services.settle());
    EXPECT_TRUE(vm.global<bool>("nullRows"));
    EXPECT_EQ(server.requests().back().body, "cmd=fetch&uid=u9&today=2");

    // The widest request: 20 arguments after the object.
    server.onPost("/leaderboard.php", Reply{200, R"({"code":0})"});
    vm.run(R"(
        tavrin.GameManager.Instance:SendInituserRequest("u 1", "小明", 1, 2, 3, 4, 5, 6, 7, 8,
            9, 10, 11, 12, 13, 14, 15, 16, 17, nil))");
    ASSERT_TRUE(services.settle());
    EXPECT_EQ(server.requests().back().body,
              std::string("cmd=inituser&uid=u+1&name=%E5%B0%8F%E6%98%8E&avatar=") + kAvatar1To17);
}

TEST_F(GameManagerTest, APatchedRequestSendsNothingOfItsOwn) {
    script::Vm& vm = *SingleTon<LuaManager>::Instance()->luaEnv;
    // The replacement returns a function, and patchedType is set only inside it. The test
    // therefore shows that the script receives the request's info and that the function it returns
    // is run in place of the sending code.
    vm.run(R"(
        tavrin.hotfix("GameManager", "RankRequest", function(self, info)
            return function() patchedType = info.type end
        end))");
    server.onPost("/leaderboard.php", Reply{200, "{}"});
    manager().SendReportRequest("u", 3, nullptr);
    ASSERT_TRUE(services.settle());
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(vm.global<int>("patchedType"), RankRequestInfo::kReport);
}

TEST_F(GameManagerTest, RequiringGameManagerGivesTheInstance) {
    LuaManager& lua = *SingleTon<LuaManager>::Instance();
    // The searcher has to be added before Init, which runs the script it supplies for "index". For
    // other names it returns nothing, so that require('GameManager') is resolved elsewhere and can
    // give the instance.
    lua.luaEnv->addSearcher([](const std::string& name) -> std::optional<std::string> {
        if (name != "index") return std::nullopt;
        return "published = require('GameManager')";
    });
    lua.Init();
    EXPECT_EQ(lua.luaEnv->global<GameManager*>("published"), &manager());
}

// ---- touch input and app lifecycle ----

using input::PointerPhase;

// The game's world with touch input, a main camera that shows 1 unit per 100 pixels of a
// 1080 x 2340 screen around the origin, and a trail object, recording the stage clicks and
// the lifecycle events in order.
class GameManagerTouchTest : public ::testing::Test {
protected:
    GameManagerTouchTest() {
        GameObject& cameraObject = h().world().createObject("Main Camera");
        cameraObject.setTag("MainCamera");
        cameraObject.transform().setPosition({0, 0, -10});
        auto& camera = cameraObject.addComponent<Camera>();
        camera.orthographic = true;
        // Half of the view's height in world units: 2340 pixels at 100 per unit are 23.4 units,
        // and half of that is 11.7. The world positions expected in the tests below depend on it.
        camera.orthographicSize = 11.7f;
        trail = &h().world().createObject("Trail").transform();
        trail->setPosition({0, 0, 5});
        manager().setClickTrailing(trail);
        // The listeners capture this fixture and write to its events list, so they must not remain
        // registered after it is gone.
        for (GameEvent e : {GameEvent::ClickStage, GameEvent::OnHide, GameEvent::OnShow})
            EventManager::on(e, Listener(Listener::Function([this, e](const EventPayload& p) {
                                 events.push_back(name(e, p));
                             })));
    }
    // Removes all listeners of these three events, not only those added by this fixture.
    ~GameManagerTouchTest() override {
        for (GameEvent e : {GameEvent::ClickStage, GameEvent::OnHide, GameEvent::OnShow})
            EventManager::offAll(e);
    }

    // Turns an event into text that can be compared. The hide and show events are expected to
    // carry no position and a click is expected to carry one, so a wrong payload gives a text that
    // no test expects.
    static std::string name(GameEvent e, const EventPayload& p) {
        if (e == GameEvent::OnHide) return p.vector2() ? "bad OnHide" : "OnHide";
        if (e == GameEvent::OnShow) return p.vector2() ? "bad OnShow" : "OnShow";
        const Vector2* at = p.vector2();
        return at ? fmt::format("click {},{}", at->x, at->y) : "click without position";
    }
    test::Harness& h() { return services.harness; }
    GameManager& manager() { return *SingleTon<GameManager>::Instance(); }
    void pointer(int id, PointerPhase phase, float x, float y) { touches.pointer(id, phase, x, y); }
    static std::string logFile() {
        return storage::exists(LogManager::logPath()) ? storage::readAll(LogManager::logPath())
                                                      : "";
    }

    test::GameServices services;
    // Built from the harness's loop, so it has to be declared after services.
    input::Input touches{h().loop()};
    // Not owned: the world owns the object, and the pointer is of no use once a scene change has
    // removed it.
    Transform* trail = nullptr;
    std::vector<std::string> events;
};

TEST_F(GameManagerTouchTest, ATapIsAClickWithinTenPixelsAndHalfASecond) {
    using enum PointerPhase;
    struct Case {
        const char* name;
        Vector2 moveTo;     // where the finger is before it lifts
        float heldSeconds;  // game time between the down frame and the lift frame
        bool click;
    };
    // The distance limit is inclusive and the time limit is not. Moving from (100, 200) to (106,
    // 208) is 6 across and 8 up, exactly 10 pixels, and still clicks; holding for exactly 0.5 s no
    // longer does.
    const Case cases[] = {
        {"still, lifted after 0.49 s", {100, 200}, 0.49f, true},
        {"moved 10 pixels", {106, 208}, 0.25f, true},
        {"moved 11 pixels", {111, 200}, 0.25f, false},
        {"lifted after exactly 0.5 s", {100, 200}, 0.5f, false},
        {"lifted after 0.75 s", {100, 200}, 0.75f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        h().step(1, 0.25f);  // whole quarter seconds, so the half second is exact
        pointer(0, Down, 100, 200);
        h().step(1, 0.25f);
        EXPECT_TRUE(manager().isDown);
        EXPECT_EQ(manager().fingerId, 0);
        EXPECT_EQ(manager().downPos, (Vector2{100, 200}));
        // The hold is timed from the game time of the frame that shows the finger down, not from
        // the moment the pointer change was queued.
        EXPECT_EQ(manager().downTime, h().world().time().time);
        pointer(0, Move, c.moveTo.x, c.moveTo.y);
        h().step(1, c.heldSeconds);
        EXPECT_TRUE(events.empty());
        pointer(0, Up, c.moveTo.x, c.moveTo.y);
        // The frame that shows the lift adds no game time, so the hold lasts exactly the case's
        // heldSeconds.
        h().step(1, 0);
        // A click reports where the finger lifted, not where it went down: the case that moves 10
        // pixels gives "click 106,208".
        const std::vector<std::string> expected =
            c.click ? std::vector<std::string>{fmt::format("click {},{}", c.moveTo.x, c.moveTo.y)}
                    : std::vector<std::string>{};
        EXPECT_EQ(events, expected);
        EXPECT_FALSE(manager().isDown);
        EXPECT_EQ(manager().fingerId, -1);
    }
}

TEST_F(GameManagerTouchTest, ADragThatComesBackInTimeIsStillAClick) {
    using enum PointerPhase;
    pointer(0, Down, 500, 500);
    h().step();
    // The finger gets as far as 120 pixels away, yet only the distance at the lift counts: 503 -
    // 500 is 3 pixels. The hold must also stay below half a second, so the five default steps from
    // down to lift have to add up to less than that.
    for (float x : {560.0f, 620.0f, 540.0f, 503.0f}) {
        pointer(0, Move, x, 500);
        h().step();
    }
    pointer(0, Up, 503, 500);
    h().step();
    EXPECT_EQ(events, (std::vector<std::string>{"click 503,500"}));
}

TEST_F(GameManagerTouchTest, TheTrailFollowsTheTrackedFingerInTheWorldAndHidesOnLift) {
    using enum PointerPhase;
    // Hidden beforehand, so that the check after the first step proves that the touch itself shows
    // the trail.
    trail->gameObject().setActive(false);
    pointer(0, Down, 540, 1170);  // the screen's centre: world (0, 0)
    h().step();
    EXPECT_TRUE(trail->gameObject().activeSelf());
    EXPECT_NEAR(trail->position().x, 0, 1e-4f);
    EXPECT_NEAR(trail->position().y, 0, 1e-4f);
    EXPECT_EQ(trail->position().z, 5) << "the trail keeps its own depth";
    pointer(0, Move, 640, 1370);  // 100 pixels right, 200 up
    h().step();
    EXPECT_NEAR(trail->position().x, 1, 1e-4f);
    EXPECT_NEAR(trail->position().y, 2, 1e-4f);
    pointer(0, Up, 640, 1370);
    h().step();
    EXPECT_FALSE(trail->gameObject().activeSelf());
    // The screen's corner would be at x = -5.4 in the world, so an unchanged x of 1 shows that the
    // call had no effect.
    manager().moveTrailing({0, 0});
    EXPECT_NEAR(trail->position().x, 1, 1e-4f) << "no finger down: the trail stays";
}

TEST_F(GameManagerTouchTest, OnlyTheFirstFingerOfAPinchIsTracked) {
    // Two fingers at once, drawn apart: the first is tracked, the second neither moves the
    // trail nor ends the tracking; the first moved too far to click.
    touches.play(input::parseTouchScript("0.1:500,1000+600,1200>400,900+700,1300@0.2"));
    std::vector<Vector2> trailPath;
    // The 40 frames of 0.02 s cover 0.8 s, which has to be long enough for the whole gesture,
    // since the last check expects that no finger is tracked any more.
    for (int frame = 0; frame < 40; ++frame) {
        h().step(1, 0.02f);
        if (manager().isDown) trailPath.push_back(Vector2(trail->position()));
        const input::Touch* first = touches.touch(0);
        // The tracked id is checked only while both fingers are present and the first has not
        // ended, because the tracking is given up in the frame that shows the first finger's end.
        if (touches.touch(1) && first && first->phase != input::TouchPhase::Ended) {
            EXPECT_EQ(manager().fingerId, 0);
        }
    }
    // front() and back() below need at least one recorded position.
    ASSERT_FALSE(trailPath.empty());
    // The first finger goes from (500, 1000) to (400, 900): world (-0.4, -1.7) to (-1.4, -2.7).
    EXPECT_NEAR(trailPath.front().x, -0.4f, 1e-3f);
    EXPECT_NEAR(trailPath.back().x, -1.4f, 1e-3f);
    EXPECT_NEAR(trailPath.back().y, -2.7f, 1e-3f);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(manager().fingerId, -1);
}

TEST_F(GameManagerTouchTest, TheSecondFingerCannotClickAndLiftingTheFirstEndsTheTracking) {
    using enum PointerPhase;
    pointer(0, Down, 100, 100);
    h().step();
    pointer(1, Down, 900, 900);
    h().step();
    pointer(1, Move, 905, 900);
    h().step();
    // Half the screen's width is 5.4 units, so the first finger at pixel 100 is at x = 1 - 5.4 =
    // -4.4. Following the second finger at 905 would give 3.65.
    EXPECT_NEAR(trail->position().x, manager().downPos.x / 100 - 5.4f, 1e-3f)
        << "the second finger does not move the trail";
    // This finger moved only 5 pixels, close enough for a click, so it is its id that keeps it
    // from raising one.
    pointer(1, Up, 905, 900);
    h().step();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(manager().fingerId, 0);
    pointer(0, Up, 100, 100);
    h().step();
    EXPECT_EQ(events, (std::vector<std::string>{"click 100,100"}));
    EXPECT_EQ(manager().fingerId, -1);
    pointer(1, Down, 300, 300);  // now the other finger is the first one down
    h().step();
    EXPECT_EQ(manager().fingerId, 1);
}

TEST_F(GameManagerTouchTest, AFingerHeldAcrossAPauseEndsItsTrackingWithoutAClick) {
    using enum PointerPhase;
    pointer(0, Down, 100, 100);
    h().step();
    ASSERT_EQ(manager().fingerId, 0);
    // No frame is stepped between the pause and the checks, so the pause itself has to end the
    // tracking and hide the trail.
    h().pause();
    EXPECT_EQ(manager().fingerId, -1);
    EXPECT_FALSE(manager().isDown);
    EXPECT_FALSE(trail->gameObject().activeSelf());
    EXPECT_EQ(events, (std::vector<std::string>{"OnHide"}));
    EXPECT_NE(logFile().find(" : -----后台\n"), std::string::npos) << logFile();
    h().resume();
    h().step();  // the finger shows as cancelled, quickly and where it went down
    h().step();
    EXPECT_EQ(events, (std::vector<std::string>{"OnHide"})) << "no click, and nothing on resume";
    pointer(0, Down, 200, 200);
    h().step();
    EXPECT_EQ(manager().fingerId, 0) << "a new finger is tracked again";
}

TEST_F(GameManagerTouchTest, AFrameWithoutTouchesEndsATrackingWhoseLiftWentUnseen) {
    using enum PointerPhase;
    pointer(0, Down, 100, 100);
    h().step();
    // An inactive manager gets no frame updates, so it misses the lift and still holds finger 0
    // when it is switched on again.
    manager().gameObject().setActive(false);  // away for the frame that shows the lift
    pointer(0, Up, 100, 100);
    h().step();
    manager().gameObject().setActive(true);
    EXPECT_EQ(manager().fingerId, 0);
    // The next frame has no touches at all, which is what clears the old finger. No click is
    // raised, because the lift was never seen.
    h().step();
    EXPECT_EQ(manager().fingerId, -1);
    EXPECT_FALSE(manager().isDown);
    EXPECT_FALSE(trail->gameObject().activeSelf());
    EXPECT_TRUE(events.empty());
    pointer(1, Down, 300, 300);
    pointer(1, Up, 300, 300);
    // The down and the lift were queued together, and two frames are stepped so that each can be
    // seen in a frame of its own.
    h().step(2);
    EXPECT_EQ(events, (std::vector<std::string>{"click 300,300"}));
}

TEST_F(GameManagerTouchTest, FocusRaisesOnShowEvenWithoutAPauseAndLosingItRaisesNothing) {
    h().focus(false);
    EXPECT_TRUE(events.empty());
    h().focus(true);
    EXPECT_EQ(events, (std::vector<std::string>{"OnShow"}));
    h().pause();
    h().resume();
    // The resume adds no second OnShow: that event comes from gaining focus, and OnHide comes from
    // the pause.
    EXPECT_EQ(events, (std::vector<std::string>{"OnShow", "OnHide"}));
    const std::string log = logFile();
    const auto shown = log.find(" : -----前台\n"), hidden = log.find(" : -----后台\n");
    ASSERT_NE(shown, std::string::npos) << log;
    ASSERT_NE(hidden, std::string::npos) << log;
    // The foreground line must stand first in the log, because focus was gained before the pause.
    EXPECT_LT(shown, hidden);
}

TEST_F(GameManagerTouchTest, ClicksNeedNoTrailAndATrailGoneWithItsSceneIsLetGo) {
    using enum PointerPhase;
    h().world().loadSceneSingle("Next", nlohmann::json::parse(R"({"objects": []})"));
    // Asks the manager, not the fixture's own trail pointer, whose object went with the old scene.
    EXPECT_FALSE(manager().trailing) << "the trail went with its scene";
    pointer(0, Down, 100, 100);
    h().step();
    // With no trail left, showing and moving it must do nothing, and the click that follows must
    // still be raised.
    manager().showTrailing();
    manager().moveTrailing({300, 300});
    pointer(0, Up, 100, 100);
    h().step();
    EXPECT_EQ(events, (std::vector<std::string>{"click 100,100"}));
    manager().setClickTrailing(nullptr);
    pointer(0, Down, 50, 50);
    pointer(0, Up, 50, 50);
    h().step(2);
    // The list was not cleared, so the second entry is the click made after the trail was set to
    // nullptr.
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(GameManagerTouchTest, CameraScaleAndDaysKeepWhatTheyAreGiven) {
    EXPECT_EQ(manager().getCameraScale(), 1);
    EXPECT_EQ(manager().days, 1);
    manager().setCameraScale(0.625f);
    EXPECT_EQ(manager().getCameraScale(), 0.625f);
    script::Vm& vm = *SingleTon<LuaManager>::Instance()->luaEnv;
    // The script changes the scale through a method and days through a field, and both changes
    // must show in the C++ object. 2.5 is exact in binary, so it can be compared for equality.
    vm.run("local g = tavrin.GameManager.Instance; g:setCameraScale(2.5); g.days = 7");
    EXPECT_EQ(manager().getCameraScale(), 2.5f);
    EXPECT_EQ(manager().days, 7);
    EXPECT_EQ(vm.run<bool>("return tavrin.GameManager.Instance.isDown"), false);
}

TEST_F(GameManagerTouchTest, ScriptsCanReplaceTheClickRule) {
    using enum PointerPhase;
    script::Vm& vm = *SingleTon<LuaManager>::Instance()->luaEnv;
    // The new rule looks only at the position it is given. The first tap would pass the built-in
    // rule but fails here, as 100 is not above 800. The second moves 100 pixels, too far for the
    // built-in rule, and clicks because 1000 is above 800.
    vm.run(
        R"(tavrin.hotfix("GameManager", "isClick", function(self, pos) return pos.x > 800 end))");
    pointer(0, Down, 100, 100);
    pointer(0, Up, 100, 100);
    h().step(2);
    pointer(0, Down, 900, 100);
    h().step(1, 2.0f);
    pointer(0, Move, 1000, 100);
    pointer(0, Up, 1000, 100);
    h().step(2);
    EXPECT_EQ(events, (std::vector<std::string>{"click 1000,100"}));
}

}  // namespace
