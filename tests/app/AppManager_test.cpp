/*
 * Drives the root component from outside, through scene fields, host messages, log events and
 * scripts, and reads back what the recording host, the HTTP test server, the settings store and
 * the fake screens received. The fixture prepares a host that lets the game in and calls
 * holdPipeline before a component exists; tests of the bring-up then call the pipeline's
 * completion callback by hand. Components are added to inactive objects, so their fields can be
 * set before activation wakes them. Requests are counted after settle or a few steps, since
 * reports are not sent within the call that causes them.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/AppManager.h"
#include "app/SingleTon.h"
#include "app/StartScreens.h"
#include "core/EventManager.h"
#include "core/LogManager.h"
#include "engine/storage/storage.h"
#include "lua/LuaManager.h"
#include "tests/app/GameServicesFixture.h"
#include "update/EntryManager.h"

using namespace tavrin;
using host::RecordingHost;

namespace {

// Stand-ins for the start-up screens, recording what the root component asks of them.
struct FakeScreens : Component, ErrorPopup, UpdatePrompt, SwitchScreen, AgeNotice, LoadingScreen {
    // show(), Show(msg) and Show() are three separate overrides, told apart by case and argument,
    // and each keeps its own record.
    void show() override { ++promptShown; }
    int promptShown = 0;
    void Show(const std::string& msg) override { shown.push_back(msg); }
    void UpdateDownload(int downloaded, int total) override {
        progress.emplace_back(downloaded, total);
    }
    void Retry() override { ++retries; }
    void Show() override { ++switchShows; }
    void Hide() override { ++switchHides; }
    // Answers from a flag that the tests set by hand; Show and Hide do not touch it.
    bool IsActive() const override { return ageOpen; }
    void onLoadComplete(const EventPayload& data) override {
        loadCompletes.push_back(data.empty());
    }

    std::vector<std::string> shown;
    std::vector<std::pair<int, int>> progress;
    int retries = 0, switchShows = 0, switchHides = 0;
    bool ageOpen = false;
    std::vector<bool> loadCompletes;  // one entry per call: whether it came without payload
};

class AppManagerTest : public ::testing::Test {
protected:
    AppManagerTest() : services(&server) {
        server.onPost("/report.php", test::Reply{200, "ok"});
        server.onPost("/ad.php", test::Reply{200, "ok"});
        // Default answers for a normal start; a test that needs a refusal answers again before it
        // creates the component.
        host.answer("canEnterGame", true);
        host.answer("sendGameReport");
        services.holdPipeline();
    }
    ~AppManagerTest() override {
        // Listeners, the log level and the resource folder are reached through static calls and
        // outlive a test. Some listeners capture a test's locals by reference, so one left
        // registered would write to dead variables when a later test sends the event.
        EventManager::offAll(GameEvent::rewardVideoReult);
        EventManager::offAll(GameEvent::PreludeComplete);
        LogManager::Init(LogLevel::Log);
        storage::setResourceFolder("");
    }

    // Creates the root component; `configure` sets its scene fields before it wakes up.
    AppManager& createApp(const std::function<void(AppManager&)>& configure = {}) {
        GameObject& object = world().createObject("AppManager");
        // Adding the component to an inactive object delays its awake until setActive(true), after
        // `configure` has run.
        object.setActive(false);
        AppManager& app = object.addComponent<AppManager>();
        if (configure) configure(app);
        object.setActive(true);
        return app;
    }
    FakeScreens& createScreens() {
        return world().createObject("Screens").addComponent<FakeScreens>();
    }
    void placeMarkerFile() { std::ofstream(storage::dataRoot() + "/cert.txt") << "ignored"; }

    World& world() { return services.harness.world(); }
    EntryManager* pipeline() { return world().findObjectOfType<EntryManager>(); }
    std::vector<test::RecordedRequest> reports() const { return server.requestsTo("/report.php"); }
    // A log file that does not exist reads as empty text, so a search in it simply finds nothing.
    static std::string logFile() {
        return storage::exists(LogManager::logPath()) ? storage::readAll(LogManager::logPath())
                                                      : "";
    }

    // The order of these members matters: services takes the server's address, and host refers to
    // a member of services, so each has to be built after the one it uses.
    test::HttpTestServer server;
    test::GameServices services;
    RecordingHost& host = services.host;
};

// The two reports expected right after entry, in this order. They carry the same JSON and differ
// in their first argument.
const RecordingHost::Call kFirstReport{"sendGameReport", {"1001", R"({"eventId":100101})"}};
const RecordingHost::Call kSecondReport{"sendGameReport", {"1001_100101", R"({"eventId":100101})"}};

TEST_F(AppManagerTest, CatalogIsChosenBeforeTheHostIsAskedOnce) {
    struct Case {
        const char* name;
        bool forceDebug;
        const char* catalog;
    };
    for (const Case c : {Case{"default", false, "Release"}, Case{"ForceDebug", true, "Debug"}}) {
        SCOPED_TRACE(c.name);
        // Each case gets its own services, and with them a new world and an empty list of host
        // calls; only the server is shared.
        test::GameServices fresh(&server);
        fresh.holdPipeline();
        // Filled from inside the host's answer, so it holds the catalog as it was when the
        // question was asked. Comparing it with a vector of one entry also shows that the question
        // came once.
        std::vector<std::string> catalogWhenAsked;
        fresh.host.answer("canEnterGame", [&](std::span<const std::string>) -> host::HostValue {
            catalogWhenAsked.push_back(GameConst::CatalogPath);
            return true;
        });
        fresh.host.answer("sendGameReport", [&](std::span<const std::string>) -> host::HostValue {
            EXPECT_TRUE(fresh.harness.world().findObjectOfType<EntryManager>())
                << "the reports follow the pipeline's start";
            return {};
        });
        GameObject& object = fresh.harness.world().createObject("AppManager");
        object.setActive(false);
        object.addComponent<AppManager>().ForceDebug = c.forceDebug;
        object.setActive(true);

        EXPECT_EQ(GameConst::CatalogPath, c.catalog);
        EXPECT_EQ(catalogWhenAsked, std::vector<std::string>{c.catalog});
        // The full call list is compared, so an extra call or a changed order fails as well.
        const std::vector<RecordingHost::Call> expected = {
            {"canEnterGame", {}}, kFirstReport, kSecondReport};
        EXPECT_EQ(fresh.host.calls(), expected);
        EntryManager* started = fresh.harness.world().findObjectOfType<EntryManager>();
        ASSERT_TRUE(started);
        EXPECT_TRUE(started->completionCallback());
    }
}

TEST_F(AppManagerTest, MarkerFileShowsTheSelectorAndWaitsForAChoice) {
    struct Case {
        const char* choice;
        // A pointer to member lets one loop body run both choices.
        void (AppManager::*choose)();
        const char* catalog;
    };
    for (const Case c : {Case{"test content", &AppManager::useDebug, "Debug"},
                         Case{"live content", &AppManager::useRelease, "Release"}}) {
        SCOPED_TRACE(c.choice);
        test::GameServices fresh(&server);
        fresh.holdPipeline();
        fresh.host.answer("canEnterGame", true);
        fresh.host.answer("sendGameReport");
        // Written before the object is activated, because the component decides on waking whether
        // to show the selector.
        placeMarkerFile();
        World& w = fresh.harness.world();
        GameObject& selector = w.createObject("Server");
        selector.setActive(false);
        GameObject& object = w.createObject("AppManager");
        object.setActive(false);
        AppManager& app = object.addComponent<AppManager>();
        app.server = &selector.transform();
        app.ForceDebug = true;  // not looked at while the marker file exists
        object.setActive(true);

        EXPECT_TRUE(selector.activeSelf());
        // Still "Release" although ForceDebug is true, which shows that the flag was passed over.
        // No host call and no pipeline may exist until a choice is made.
        EXPECT_EQ(GameConst::CatalogPath, "Release");
        EXPECT_TRUE(fresh.host.calls().empty());
        EXPECT_FALSE(w.findObjectOfType<EntryManager>());

        (app.*c.choose)();
        EXPECT_EQ(GameConst::CatalogPath, c.catalog);
        EXPECT_TRUE(selector.destroyed());
        // The list was empty before the choice, so this single question was caused by it.
        EXPECT_EQ(fresh.host.callsTo("canEnterGame").size(), 1u);
        EXPECT_TRUE(w.findObjectOfType<EntryManager>());
    }
}

TEST_F(AppManagerTest, HostRefusalStopsStartUpWithoutPipelineOrReports) {
    host.answer("canEnterGame", false);
    createApp();
    services.settle();
    // Comparing the whole list also rules out a sendGameReport call after the refusal.
    EXPECT_EQ(host.calls(), (std::vector<RecordingHost::Call>{{"canEnterGame", {}}}));
    EXPECT_FALSE(pipeline());
    EXPECT_TRUE(reports().empty());
    // A refusal is an ordinary answer and must not surface as an exception, unlike the failing
    // host in the next test.
    EXPECT_TRUE(services.harness.messagesOf(log::Kind::Exception).empty());
}

TEST_F(AppManagerTest, FailingHostStopsStartUpAndIsReportedAsAnUncaughtError) {
    RecordingHost bare;  // no canEnterGame at all
    // Services holds a plain pointer to this local host, so the fixture's host is put back before
    // the test ends.
    Services::current().host = &bare;
    createApp();
    ASSERT_TRUE(services.settle());
    Services::current().host = &host;
    EXPECT_FALSE(pipeline());
    EXPECT_TRUE(bare.callsTo("sendGameReport").empty());
    ASSERT_EQ(reports().size(), 1u);
    // The report has to name the operation that failed.
    EXPECT_NE(reports()[0].body.find("canEnterGame"), std::string::npos);
}

TEST_F(AppManagerTest, SceneSetsItUpAndItSurvivesSceneLoads) {
    test::TempDir resources;
    // The trailing newline is part of the check: the version is expected to keep it.
    std::ofstream(resources.file("Version.txt")) << "2.3.4\n";
    storage::setResourceFolder(resources.str());
    // The fields arrive from scene data here: logLevel 2 has to become LogLevel::Error, and the
    // reference "Stat" has to resolve to the object of that name.
    world().loadSceneSingle("Start", nlohmann::json::parse(R"({"objects": [
        {"name": "Stat", "active": true},
        {"name": "Root", "components": [{"type": "AppManager", "fields": {
            "ForceDebug": true, "logLevel": 2, "UIStat": {"ref": "Stat"}}}]}]})"));
    AppManager* app = AppManager::Instance.get();
    ASSERT_TRUE(app);
    EXPECT_EQ(app->gameObject().name(), "Root");
    EXPECT_EQ(app->logLevel, LogLevel::Error);
    EXPECT_EQ(GameConst::CatalogPath, "Debug");
    EXPECT_EQ(GameConst::Version, "2.3.4\n") << "the resource's whole text";
    EXPECT_FALSE(GameConst::IsEditor);
    EXPECT_TRUE(world().find("UmengSdk")) << "the GameStart milestone went to the hook";

    // The second scene has no AppManager of its own, so an instance found afterwards can only be
    // the one that survived the load.
    world().loadSceneSingle("Main", nlohmann::json::parse(R"({"objects": []})"));
    services.harness.step();
    EXPECT_EQ(AppManager::Instance.get(), app);
    EXPECT_FALSE(app->UIStat) << "the readout belonged to the first scene";
}

TEST_F(AppManagerTest, BringUpInitialisesTheManagersInOrder) {
    AppManager& app = createApp([](AppManager& a) { a.logLevel = LogLevel::Warning; });
    GameConst::Debug = true;
    GameObject& stat = world().createObject("Stat");
    stat.setActive(false);
    app.UIStat = &stat;
    // Patches stand in for the scripts' entry point and record the order of the managers.
    script::Vm& vm = *SingleTon<LuaManager>::Instance()->luaEnv;
    // Each patch appends to `order`, so the final text gives the sequence. The first also prints
    // the log level at that moment: "level 1", from the configured Warning, shows that the level
    // was already set when the scripts' manager started.
    vm.run(R"(
        order = ""
        tavrin.hotfix("LuaManager", "Init", function(self)
            order = order .. "lua(level " .. tavrin.LogManager.level .. ") "
        end)
        tavrin.hotfix("GameManager", "Init", function(self) order = order .. "game" end))");
    pipeline()->completionCallback()();

    EXPECT_EQ(vm.global<std::string>("order"), "lua(level 1) game");
    EXPECT_TRUE(world().find("GameManager"));
    EXPECT_TRUE(stat.activeSelf());
    GameConst::Debug = false;
    // Runs the bring-up a second time with the patches still in place; only the readout's state is
    // checked now.
    app.OnInit();
    EXPECT_FALSE(stat.activeSelf()) << "the readout shows in debug builds only";
}

TEST_F(AppManagerTest, AScriptErrorAtBringUpStopsTheManagersAfterIt) {
    createApp();
    // The Lua error has to leave the completion callback as a C++ exception. The missing
    // GameManager object then shows that the later step did not run.
    SingleTon<LuaManager>::Instance()->luaEnv->run(R"(
        tavrin.hotfix("LuaManager", "Init", function(self) error("index failed") end))");
    EXPECT_ANY_THROW(pipeline()->completionCallback()());
    EXPECT_FALSE(world().find("GameManager"));
}

TEST_F(AppManagerTest, UncaughtErrorBecomesExactlyOneReport) {
    createApp();
    services.harness.clearLog();
    // These three kinds must cause no report, so the single request counted below has to come from
    // the uncaught error.
    log::message(log::Kind::Error, "logged error", "trace");
    log::message(log::Kind::Warning, "a warning", "trace");
    log::message(log::Kind::Assert, "an assertion", "trace");
    log::uncaught(std::make_exception_ptr(TracedError("it broke", "at Foo.Bar()")));
    ASSERT_TRUE(services.settle());

    const auto sent = reports();
    ASSERT_EQ(sent.size(), 1u);
    // The expected text is a fixed prefix, the exception's type and message, then the trace on a
    // second line. It travels form-encoded under the key "content".
    const std::string text =
        "Exception: condition--tavrin::TracedError: it broke\nstack trace: at Foo.Bar()";
    EXPECT_EQ(sent[0].body, net::encodeForm({{"content", text}}));
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(logFile().find("it broke"), std::string::npos)
        << "reports are not written to the log";
    EXPECT_TRUE(server.requestsTo("/ad.php").empty());
}

TEST_F(AppManagerTest, AnErrorRepeatedEveryFrameIsReportedEveryFrame) {
    struct Failing : Component {
        void update() override { throw std::runtime_error("per frame"); }
    };
    createApp();
    world().createObject("Failing").addComponent<Failing>();
    // Three steps run update three times, and each run throws, so three reports are due: equal
    // errors are not merged.
    services.harness.step(3);
    // Destroyed before settling, so that frames run meanwhile cannot add a fourth error.
    world().find("Failing")->destroy();
    ASSERT_TRUE(services.settle());
    EXPECT_EQ(reports().size(), 3u);
}

TEST_F(AppManagerTest, AReportThatCannotBeSentIsDroppedQuietly) {
    createApp();
    // An unreachable server, a failing one, and no HTTP client at all.
    server.onPost("/report.php", test::Reply{500, "down"});
    log::exception("first", "");
    ASSERT_TRUE(services.settle());
    // With no client the second error cannot reach the server. The request count therefore stays
    // at 1, from the attempt answered with 500, while both errors appear in the log. A third
    // logged exception would mean that a failed report had raised one itself.
    Services::current().http = nullptr;
    log::exception("second", "");
    services.harness.step(2);
    Services::current().http = &services.http;
    EXPECT_EQ(reports().size(), 1u);
    EXPECT_EQ(services.harness.messagesOf(log::Kind::Exception).size(), 2u)
        << "no failure of a report is reported again";
}

TEST_F(AppManagerTest, AReportThatCannotEvenStartNeverReachesTheLoggingCode) {
    AppManager& app = createApp();
    app.setEnabled(false);  // no frame task can run on it now
    // The error handler runs inside the logging call, so an exception from it would hit whichever
    // code was logging.
    EXPECT_NO_THROW(log::exception("while disabled", ""));
    services.settle();
    EXPECT_TRUE(reports().empty());
    // The lost report has to leave a line on the console; a substring search leaves the rest of
    // its wording open.
    bool noted = false;
    for (const auto& line : services.harness.consoleLines())
        noted |= line.find("error report not sent") != std::string::npos;
    EXPECT_TRUE(noted);
}

TEST_F(AppManagerTest, PreludeFlag) {
    AppManager& app = createApp();
    struct Case {
        std::optional<std::string> stored;
        bool needed;
    };
    // Only an absent or empty value asks for the prelude. The content is not interpreted, so "0"
    // and "no" count as completed just like "1".
    for (const Case& c : {Case{std::nullopt, true}, Case{"", true}, Case{"0", false},
                          Case{"1", false}, Case{"no", false}}) {
        SCOPED_TRACE(c.stored.value_or("<absent>"));
        if (c.stored)
            storage::settings().setString("bPreludeComplete", *c.stored);
        else
            storage::settings().deleteKey("bPreludeComplete");
        EXPECT_EQ(app.checkNeedPrelude(), c.needed);
    }

    storage::settings().deleteKey("bPreludeComplete");
    // Starts empty, so a listener that never ran differs from one that saw false.
    std::optional<bool> neededDuringEvent;
    EventManager::on(GameEvent::PreludeComplete, Listener([&](const EventPayload&) {
                         neededDuringEvent = app.checkNeedPrelude();
                     }));
    app.preludeCom();
    EXPECT_EQ(neededDuringEvent, true) << "listeners run before the flag is stored";
    EXPECT_EQ(storage::settings().getString("bPreludeComplete"), "1");
    EXPECT_FALSE(app.checkNeedPrelude());
}

TEST_F(AppManagerTest, UpdateDownloadForwardsWellFormedProgress) {
    FakeScreens& prompt = createScreens();
    AppManager& app = createApp([&](AppManager& a) { a.uiUpdateTips = &prompt; });
    struct Case {
        const char* msg;
        std::pair<int, int> expected;
    };
    // Parts after the second are ignored, so "5,10,99" gives 5 and 10. Negative numbers pass, and
    // 2147483647 is the largest value an int holds here.
    for (const Case& c : {Case{"100,2000", {100, 2000}}, Case{"0,0", {0, 0}},
                          Case{"5,10,99", {5, 10}}, Case{"-1,2147483647", {-1, 2147483647}}}) {
        SCOPED_TRACE(c.msg);
        prompt.progress.clear();
        app.UpdateDownload(c.msg);
        EXPECT_EQ(prompt.progress, (std::vector<std::pair<int, int>>{c.expected}));
    }
}

TEST_F(AppManagerTest, MalformedUpdateDownloadIsAnErrorThatChangesNothing) {
    FakeScreens& prompt = createScreens();
    AppManager& app = createApp([&](AppManager& a) { a.uiUpdateTips = &prompt; });
    // The bad inputs cover missing and empty parts, letters, a fraction, 2147483648 as one more
    // than an int holds, a leading space, trailing text and a wrong separator. Each must throw
    // before the prompt is touched.
    for (const char* msg :
         {"", "12", "a,b", "1,", ",2", "1.5,2", "2147483648,1", " 1,2", "1,2x", "1;2"}) {
        SCOPED_TRACE(msg);
        EXPECT_THROW(app.UpdateDownload(msg), std::invalid_argument);
    }
    EXPECT_TRUE(prompt.progress.empty());

    // From the host, by name: one uncaught error, reported once; the prompt stays as it was.
    services.harness.clearLog();
    host.post("AppManager", "UpdateDownload", "12");
    host.post("AppManager", "UpdateDownload", "30,60");
    // Both messages are queued before this one step, so the failure of the first must not stop the
    // delivery of the second.
    services.harness.step();
    ASSERT_TRUE(services.settle());
    EXPECT_EQ(services.harness.messagesOf(log::Kind::Exception).size(), 1u);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(prompt.progress, (std::vector<std::pair<int, int>>{{30, 60}}))
        << "the next message is delivered as usual";
}

TEST_F(AppManagerTest, HostMessagesByName) {
    FakeScreens& prompt = createScreens();
    createApp([&](AppManager& a) { a.uiUpdateTips = &prompt; });
    // The optional separates a payload that is an empty string from one that holds no string; the
    // first message below must arrive as "".
    std::vector<std::optional<std::string>> rewards;
    EventManager::on(GameEvent::rewardVideoReult, Listener([&](const EventPayload& p) {
                         rewards.push_back(p.string() ? std::optional(*p.string()) : std::nullopt);
                     }));
    host.post("AppManager", "rewardVideoAdResult", "");
    host.post("AppManager", "rewardVideoAdResult", "{\"ok\":1}");
    host.post("AppManager", "setAccount", "acc-7");
    // Posted without an argument; it has to reach the prompt as one Retry.
    host.post("AppManager", "DownloadFail");
    host.post("AppManager", "AdErrorReport", "E 40&1");
    services.harness.step();
    ASSERT_TRUE(services.settle());

    EXPECT_EQ(rewards, (std::vector<std::optional<std::string>>{"", "{\"ok\":1}"}));
    EXPECT_EQ(prompt.retries, 1);
    const std::string log = logFile();
    EXPECT_NE(log.find("Log : Tavrin  AppManager rewardVideoAdResult \n"), std::string::npos)
        << log;
    EXPECT_NE(log.find("Log : Tavrin  AppManager InitGame acc-7\n"), std::string::npos);
    EXPECT_NE(log.find("Log : 广告加载失败E 40&1\n"), std::string::npos);
    const auto ads = server.requestsTo("/ad.php");
    ASSERT_EQ(ads.size(), 1u);
    // Form encoding turns the space into "+" and "&" into "%26", so "E 40&1" ends in "%261", where
    // the last 1 is the text's own digit.
    EXPECT_EQ(ads[0].body, "content=E+40%261");
    // Ad errors go to their own endpoint and must not count as error reports.
    EXPECT_TRUE(reports().empty());
}

TEST_F(AppManagerTest, ClassLevelHostOperations) {
    createApp();
    host.answer("getAccount", std::string("acc-9"));
    host.answer("showVideo");
    host.answer("sendCustomReport");
    EXPECT_EQ(AppManager::getAccount(), "acc-9");
    AppManager::callJava("showVideo", "ad1", "pos2");
    AppManager::callJavaReport("sendCustomReport", "2001", "{}");
    EXPECT_EQ(host.callsTo("showVideo"),
              (std::vector<RecordingHost::Call>{{"showVideo", {"ad1", "pos2"}}}));
    EXPECT_EQ(host.callsTo("sendCustomReport"),
              (std::vector<RecordingHost::Call>{{"sendCustomReport", {"2001", "{}"}}}));
    // This operation was given no answer, so the host fails, and the static call has to pass that
    // failure on to its caller.
    EXPECT_THROW(AppManager::callJava("missingVideo", "a", "b"), host::HostError);
}

TEST_F(AppManagerTest, StartScreensWhileHeldAndAfterClearLoading) {
    FakeScreens& screens = createScreens();
    GameObject& ageObject = world().createObject("Age");
    // The age notice sits on an object of its own that starts inactive, so its activation by
    // ShowAge can be observed.
    ageObject.setActive(false);
    FakeScreens& age = ageObject.addComponent<FakeScreens>();
    AppManager& app = createApp([&](AppManager& a) {
        // One fake can fill three roles, because each role writes to a different record.
        a.uiError = &screens;
        a.uiSwitch = &screens;
        a.uiLoading = &screens;
        a.uiAge = &age;
    });

    app.popupError("出错了");
    EXPECT_EQ(screens.shown, std::vector<std::string>{"出错了"});
    app.ShowUISwitch();
    app.HideUISwitch();
    EXPECT_EQ(screens.switchShows, 1);
    EXPECT_EQ(screens.switchHides, 1);

    app.ShowAge();
    EXPECT_TRUE(ageObject.activeSelf());
    // ShowAge activates the object but does not change the fake's flag, so the open state is set
    // here.
    age.ageOpen = true;
    EXPECT_TRUE(app.IsShowingAge());

    // HideLoadingWhenCloseAge is still false, so closing the notice must not finish the loading.
    // Once the flag is set, the same call delivers one onLoadComplete and clears it.
    app.OnCloseUIAge();
    EXPECT_TRUE(screens.loadCompletes.empty()) << "nothing was deferred";
    app.HideLoadingWhenCloseAge = true;
    age.ageOpen = false;
    app.OnCloseUIAge();
    EXPECT_EQ(screens.loadCompletes, std::vector<bool>{true}) << "once, without payload";
    EXPECT_FALSE(app.HideLoadingWhenCloseAge);

    age.ageOpen = true;
    // ageOpen is still true here, so a false IsShowingAge shows that the reference was dropped and
    // not that the notice closed. The switch counts stay at 1 for the same reason.
    app.ClearLoading();
    EXPECT_FALSE(app.IsShowingAge());
    app.ShowUISwitch();
    app.HideUISwitch();
    EXPECT_EQ(screens.switchShows, 1);
    EXPECT_EQ(screens.switchHides, 1);
    EXPECT_TRUE(app.uiError) << "the error popup is not a loading-screen reference";
    EXPECT_FALSE(app.uiLoading || app.uiSwitch || app.uiAge || app.uiUpdateTips);
}

TEST_F(AppManagerTest, AbsentScreensMeanNothingHappens) {
    AppManager& app = createApp();
    // Set although there is no loading screen: the flag has to be cleared even when nobody
    // receives the deferred call.
    app.HideLoadingWhenCloseAge = true;
    EXPECT_NO_THROW({
        app.popupError("x");
        app.ShowUISwitch();
        app.HideUISwitch();
        app.ShowAge();
        app.DownloadFail();
        app.UpdateDownload("1,2");
        app.OnCloseUIAge();
    });
    EXPECT_FALSE(app.IsShowingAge());
    EXPECT_FALSE(app.HideLoadingWhenCloseAge);
}

TEST_F(AppManagerTest, PatchesReplaceBodies) {
    AppManager& app = createApp();
    script::Vm& vm = *SingleTon<LuaManager>::Instance()->luaEnv;
    // The ErrorNetReport patch returns a function and leaves the work to it, so patchedReport is
    // set when that function is run and not when the report is requested. The second patch thus
    // also shows that a Lua function can take the place of the component's own delayed task.
    vm.run(R"(
        tavrin.hotfix("AppManager", "checkNeedPrelude", function(self) return false end)
        tavrin.hotfix("AppManager", "ErrorNetReport", function(self, msg)
            return function() patchedReport = msg end
        end))");
    EXPECT_FALSE(app.checkNeedPrelude()) << "the key is absent, yet the patch decides";
    log::exception("patched", "stack");
    ASSERT_TRUE(services.settle());
    // The patched body only stores the text, so no request may reach the server.
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(vm.global<std::string>("patchedReport"),
              "Exception: condition--patched\nstack trace: stack");
    // Passing nil removes the patch, and the component's own check answers again: the key is
    // absent, so the prelude is needed.
    vm.run(R"(tavrin.hotfix("AppManager", "checkNeedPrelude", nil))");
    EXPECT_TRUE(app.checkNeedPrelude());
}

TEST_F(AppManagerTest, ScriptsReachTheRootComponentAndTheHost) {
    FakeScreens& age = createScreens();
    // Only uiAge is set. popupError, called from Lua below, has no error popup to write to, and
    // the age fake must not receive the text in its place.
    createApp([&](AppManager& a) { a.uiAge = &age; });
    script::Vm& vm = *SingleTon<LuaManager>::Instance()->luaEnv;
    host.answer("getAccount", std::string("acc-1"));
    host.answer("joinQQGroup", true);
    host.answer("showVideo");
    age.ageOpen = true;
    // The script covers the three ways in: class functions with a dot, methods with a colon, and
    // IsShowingAge read as a plain property without a call.
    vm.run(R"(
        local app = tavrin.AppManager.Instance
        results = table.concat({
            tavrin.AppManager.getAccount(),
            tostring(tavrin.Platform.getInstance():OpenQQ("group")),
            tostring(app:checkNeedPrelude()),
            tostring(app.IsShowingAge),
        }, " ")
        tavrin.AppManager.callJava("showVideo", "ad", "pos")
        app:popupError("shown from Lua"))");
    EXPECT_EQ(vm.global<std::string>("results"), "acc-1 true true true");
    EXPECT_EQ(host.callsTo("joinQQGroup"),
              (std::vector<RecordingHost::Call>{{"joinQQGroup", {"group"}}}));
    EXPECT_EQ(host.callsTo("showVideo"),
              (std::vector<RecordingHost::Call>{{"showVideo", {"ad", "pos"}}}));
    EXPECT_TRUE(age.shown.empty()) << "the age notice is not the error popup";
    // A host failure reaches the script as a Lua error, not as a crash.
    EXPECT_THROW(vm.run("tavrin.Platform.getInstance():OpenXHS('k')"), script::ScriptError);
}

}  // namespace
