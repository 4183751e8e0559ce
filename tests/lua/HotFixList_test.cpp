/*
 * Replaces the bodies of native operations with Lua functions through tavrin.hotfix and checks
 * that calls from C++ and from scripts reach the replacement. Passing nil in place of a function
 * puts the native body back. Each test builds its own LuaHost from a small script pack, and those
 * that need the running scripts call Init first. The last test leaves patching aside and checks
 * the enumerations, timers and logging that scripts see.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lua/HotFixList.h"
#include "tests/lua/LuaHostFixture.h"

using namespace luatest;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// A native listener that keeps every payload it receives, so a test can tell whether an event got
// past a patch.
struct Recorder {
    std::vector<EventPayload> got;
    void hit(const EventPayload& para) { got.push_back(para); }
};

TEST(LuaPatches, APatchedLoaderServesEveryRequireAndRemovingItRestoresThePack) {
    LuaHost t({{framework("real.lua"), "return 'from the pack'"}});
    // The patch returns Lua source, not a value. require compiles and runs that source and so
    // yields "patched real", while LoadString hands back the source text itself.
    t.run(R"(tavrin.hotfix('LuaManager', 'CustomLoader', function(self, name)
        return "return 'patched " .. name .. "'"
    end))");
    EXPECT_EQ(t.run<std::string>("return require('real')"), "patched real");
    EXPECT_EQ(t.host().LoadString("x.y"), "return 'patched x.y'");
    t.run("tavrin.hotfix('LuaManager', 'CustomLoader', nil)");
    // require caches its results, so the entry is cleared first; otherwise the patched value would
    // come back even with the patch gone.
    EXPECT_EQ(t.run<std::string>("package.loaded.real = nil return require('real')"),
              "from the pack");
}

TEST(LuaPatches, AnInstanceOperationGetsTheObjectFirstAndItsBodyDoesNotRun) {
    // The native operation ends in this script function, which makes nativeBody a sign that the
    // native body ran.
    LuaHost t({{framework("index.lua"), "function loadScene(name) nativeBody = name end"}});
    t.host().Init();
    t.run(R"(tavrin.hotfix('LuaManager', 'loadLuaScene', function(self, name)
        patchedSelf, patchedName = self, name
    end))");
    t.host().loadLuaScene("Main");
    EXPECT_TRUE(t.run<bool>("return patchedSelf == tavrin.LuaManager.Instance"));
    EXPECT_EQ(t.run<std::string>("return patchedName"), "Main");
    EXPECT_TRUE(t.run<bool>("return nativeBody == nil"));
    t.run("tavrin.hotfix('LuaManager', 'loadLuaScene', nil)");
    t.host().loadLuaScene("House");
    EXPECT_EQ(t.run<std::string>("return nativeBody"), "House");
}

TEST(LuaPatches, AClassLevelOperationGetsJustItsArguments) {
    // The bus passes events on to onEvent in Lua as well as to native listeners, so seen counts
    // the second route.
    LuaHost t({{framework("index.lua"), R"(
        seen = 0
        EventManager = {onEvent = function() seen = seen + 1 end}
    )"}});
    t.host().Init();
    Recorder native;
    EventManager::on(GameEvent::ClickStage, Listener(&native, &Recorder::hit));
    t.run(R"(tavrin.hotfix('EventManager', 'sendEvent', function(evt, para)
        patched = evt .. ' ' .. para
    end))");
    EventManager::sendEvent(GameEvent::ClickStage, "tap");
    // The event reaches the patch as its number, 5, with no object in front of it.
    EXPECT_EQ(t.run<std::string>("return patched"), "5 tap");
    EXPECT_TRUE(native.got.empty());
    EXPECT_EQ(t.run<int>("return seen"), 0);

    // Script logging can be silenced apart from native logging.
    t.run("tavrin.hotfix('LogManager', 'LuaLog', function(msg) silenced = msg end)");
    t.run("tavrin.LogManager.LuaLog('from a script')");
    LogManager::Log("from native code");
    EXPECT_EQ(t.run<std::string>("return silenced"), "from a script");
    EXPECT_THAT(t.logText(), Not(HasSubstr("from a script")));
    EXPECT_THAT(t.logText(), HasSubstr("Log : from native code"));

    t.run("tavrin.hotfix('EventManager', 'sendEvent', nil)");
    // The native listener was registered before the patch and survives it. The event swallowed
    // earlier is not replayed, so both counts stand at 1.
    EventManager::sendEvent(GameEvent::ClickStage, "tap");
    EXPECT_EQ(native.got.size(), 1u);
    EXPECT_EQ(t.run<int>("return seen"), 1);
}

// Unlike other patches, one on .ctor adds to the native code and does not replace it. It has to be
// in place before Init, since the LogManager is created there.
TEST(LuaPatches, AConstructorPatchRunsAfterTheInitialisationWithTheNewObject) {
    LuaHost t({{framework("index.lua"), ""}});
    t.run(R"(
        built = 0
        tavrin.hotfix('EventManager', '.ctor', function(self) built = built + 1 end)
        tavrin.hotfix('LogManager', '.ctor', function(self) logManager = self end)
    )");
    EventManager first, second;
    EXPECT_EQ(t.run<int>("return built"), 2);
    t.host().Init();  // publishing LogManager creates it
    EXPECT_TRUE(t.run<bool>("return logManager ~= nil and logManager == require('LogManager')"));
}

TEST(LuaPatches, NativeListenersKeepTheirIdentityThroughAPatch) {
    LuaHost t({{framework("index.lua"), ""}});
    // The patch keeps the listener without registering it. Once the patch is gone, Lua registers
    // that same listener, and it must still equal one built in C++ from the same object and
    // method, or off could not remove it.
    t.run("tavrin.hotfix('EventManager', 'on', function(evt, action) kept = action end)");
    Recorder native;
    EventManager::on(GameEvent::OnShow, Listener(&native, &Recorder::hit));
    t.run("tavrin.hotfix('EventManager', 'on', nil)");
    t.run("tavrin.EventManager.on(tavrin.GameEvent.OnShow, kept)");
    EventManager::sendEvent(GameEvent::OnShow);
    EXPECT_EQ(native.got.size(), 1u);
    EventManager::off(GameEvent::OnShow, Listener(&native, &Recorder::hit));
    EventManager::sendEvent(GameEvent::OnShow);
    EXPECT_EQ(native.got.size(), 1u) << "a listener built afresh removed the one from Lua";
}

TEST(LuaPatches, OnlyTheListedClassesArePatchable) {
    LuaHost t({{framework("index.lua"), ""}});
    auto errorOf = [&](const std::string& code) {
        try {
            t.run(code);
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    // A listed class with an unknown operation gives a different message from a class that cannot
    // be patched at all, which shows how far the lookup got.
    for (std::string_view name : {"EventManager", "LogManager", "LuaManager"}) {
        EXPECT_NE(std::find(HotFixList::list.begin(), HotFixList::list.end(), name),
                  HotFixList::list.end());
        EXPECT_THAT(errorOf("tavrin.hotfix('" + std::string(name) + "', 'nothing', nil)"),
                    HasSubstr("has no patchable operation 'nothing'"));
    }
    EXPECT_THAT(errorOf("tavrin.hotfix('Timer', 'SetTimeout', function() end)"),
                HasSubstr("no patchable class 'Timer'"));
}

TEST(LuaScriptApi, EnumerationsRecordsTimersAndLoggingFromTheScripts) {
    LuaHost t({{framework("index.lua"), ""}});
    // The numbers are fixed values, not positions: there are 326 events, yet one of them has the
    // value 352, so the numbering has gaps.
    EXPECT_EQ(t.run<std::string>(R"(
        local n = 0
        for _ in pairs(tavrin.GameEvent) do n = n + 1 end
        return table.concat({n, tavrin.GameEvent.ClickStage, tavrin.GameEvent.BtnBuildCellCB,
            tavrin.Loading.LoadingScene, tavrin.LogLevel.Warning, tavrin.LuaManager.rootPath}, ' ')
    )"),
              "326 5 352 4 1 ");

    t.run(R"(
        fired = 0
        tag = tavrin.Timer.SetInterval(0.5, function() fired = fired + 1 end)
        life = tavrin.Timer.GetTimer(tag).life
    )");
    EXPECT_EQ(t.run<double>("return life"), 0.5);
    // Three steps of half a second leave time for three firings, but the timer fires once and is
    // then gone.
    t.h.step(3, 0.5f);
    EXPECT_EQ(t.run<int>("return fired"), 1) << "times defaults to 1";
    EXPECT_TRUE(t.run<bool>("return tavrin.Timer.GetTimer(tag) == nil"));

    t.run("tavrin.LogManager.LuaWarn('careful')");
    // The level is a threshold: Error is 2 and Warning is 1, so later warnings are dropped while
    // the one already written stays in the log.
    t.run("tavrin.LogManager.Init(tavrin.LogLevel.Error)");
    t.run("tavrin.LogManager.LuaWarn('hidden')");
    EXPECT_EQ(t.run<int>("return tavrin.LogManager.level"), 2);
    EXPECT_THAT(t.logText(), HasSubstr("Warning : careful\n"));
    EXPECT_THAT(t.logText(), Not(HasSubstr("hidden")));
}

}  // namespace
