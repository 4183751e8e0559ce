/*
 * Builds a Lua host over a pack of path and source pairs and follows scripts from the pack into
 * the running engine: module lookup, start modules, frame and event forwarding, error reporting
 * and reload. The tests drive the native side with host calls, h.step and EventManager::sendEvent,
 * then read Lua globals back through run to see what the scripts received. Init has to come before
 * frames or events are expected in Lua, because it runs index and then fetches the entry points.
 * EventManager is a static bus, so native listeners and the scripts' handler take part in the same
 * dispatch.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/engine/script/script_fixture.h"
#include "tests/lua/LuaHostFixture.h"

using namespace luatest;
using tavrin::log::Kind;
using ::testing::HasSubstr;

namespace {

// Turns a throw into text that a matcher can check. Only exceptions derived from std::exception
// are caught here; anything else passes on to the caller.
std::string errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// A native listener that records what it received.
struct Recorder {
    std::vector<EventPayload> got;
    // Runs after the payload has been stored, so a callback that throws or sends another event
    // still leaves its own event recorded.
    std::function<void()> then;
    void hit(const EventPayload& para) {
        got.push_back(para);
        if (then) then();
    }
    // Bound to this recorder's address: the recorder must stay alive and in place for as long as
    // the bus may call the listener.
    Listener listener() { return Listener(this, &Recorder::hit); }
};

// Two prefixes hold a/b.lua and the framework one wins. The scripts prefix is reached only for a
// name the framework prefix lacks, as with only.lua.
TEST(LuaManagerLoader, ModulesComeFromThePackUnderTheFirstPrefixThatHasThem) {
    LuaHost t({{framework("a/b.lua"), "return 'framework'"},
               {scripts("a/b.lua"), "return 'scripts'"},
               {scripts("only.lua"), "return 'second prefix'"},
               {framework("c.lua"), "return 'c'"}});
    EXPECT_EQ(t.run<std::string>("return require('a.b')"), "framework");
    EXPECT_EQ(t.run<std::string>("return require('only')"), "second prefix");

    std::string name = "a.b";
    EXPECT_EQ(t.host().CustomLoader(name), "return 'framework'");
    EXPECT_EQ(name, "a.b") << "the name passed by reference is left as it was";
    name = "c.lua";  // looked up as c/lua.lua
    // The dot before "lua" is a folder separator like the one in a.b, so the stored c.lua does not
    // answer to this name, neither here nor through require.
    EXPECT_EQ(t.host().CustomLoader(name), std::nullopt);
    EXPECT_EQ(name, "c.lua");
    EXPECT_THAT(errorOf([&] { t.run("require('c.lua')"); }), HasSubstr("module 'c.lua' not found"));
    EXPECT_THAT(errorOf([&] { t.run("require('missing')"); }),
                HasSubstr("module 'missing' not found"));
}

TEST(LuaManagerLoader, AModuleTheStoredPackLacksIsLookedForUnderTheScriptsOwnFoldersOnly) {
    LuaHost t({{framework("packed.lua"), "return 'packed'"}});
    // Both files named Preload lie at the root of the working folder, where Lua's customary
    // ./?.lua and ./?.so search patterns would find them. onDisk.lua lies under the scripts folder
    // and must be found.
    tavrin::script::test::WorkingFolder here({{"Preload.so", "not a shared object"},
                                              {"Preload.lua", "return 'working folder'"},
                                              {scripts("onDisk.lua"), "return 'on disk'"}});
    EXPECT_EQ(t.run<std::string>("return require('packed')"), "packed");
    EXPECT_EQ(t.run<std::string>("return require('onDisk')"), "on disk");
    // The error text lists the places that were tried, so it also shows which places were not: the
    // two Lua folders appear, while the working folder's root and shared objects do not.
    const std::string missing = errorOf([&] { t.run("require('Preload')"); });
    EXPECT_THAT(missing, HasSubstr("no file 'Assets/Framework/Lua/Preload.lua'"));
    EXPECT_THAT(missing, HasSubstr("no file 'Assets/Scripts/Lua/Preload.lua'"));
    EXPECT_THAT(missing, ::testing::Not(HasSubstr("Preload.so")));
    EXPECT_THAT(missing, ::testing::Not(HasSubstr("./Preload")));
}

TEST(LuaManagerLoader, SourcesAreReadFromTheFileEveryTime) {
    LuaHost t({{framework("m.lua"), "return 1"}});
    std::string name = "m";
    EXPECT_EQ(t.host().CustomLoader(name), "return 1");
    // Change the stored script in place: the next read sees it, nothing was cached.
    const tavrin::FileData entry = tavrin::PackUtil::GetData(framework("m.lua"));
    // Opening for both reading and writing without truncation keeps the rest of the pack intact,
    // so that a single byte can be replaced.
    std::fstream file(UpdatePaths::storedPack(), std::ios::in | std::ios::out | std::ios::binary);
    file.seekg(entry.start);
    // The first byte of an entry is its key and the source follows, XORed with it. "return " takes
    // 7 characters, so the digit sits at start + 1 + 7 = start + 8 and the new one must be XORed
    // with the same key.
    const char key = static_cast<char>(file.get());
    file.seekp(entry.start + 8);  // after the key byte and "return "
    file.put(static_cast<char>('2' ^ key));
    // Closing flushes the changed byte to disk; without it the next read could still see the old
    // digit.
    file.close();
    EXPECT_EQ(t.host().CustomLoader(name), "return 2");
    // This is the first require of m. The earlier CustomLoader calls only returned its text, so
    // package.loaded holds no older result and the changed source is what runs.
    EXPECT_EQ(t.run<int>("return require('m')"), 2);
}

TEST(LuaManagerLoader, LoadStringGivesTheSourceOrFails) {
    // The source has a comment line and non-ASCII text, so an exact match shows that LoadString
    // hands back the stored bytes without running or trimming them.
    LuaHost t({{framework("ui/main.lua"), "-- 主界面\nreturn {}"}});
    EXPECT_EQ(t.host().LoadString("ui.main"), "-- 主界面\nreturn {}");
    EXPECT_THAT(errorOf([&] { t.host().LoadString("ui.missing"); }),
                HasSubstr("no module 'ui.missing' in the script pack"));
    EXPECT_EQ(t.run<std::string>("return tavrin.LuaManager.Instance:LoadString('ui.main')"),
              "-- 主界面\nreturn {}");
    EXPECT_THAT(errorOf([&] { t.run("tavrin.LuaManager.Instance:LoadString('nope')"); }),
                HasSubstr("no module 'nope'"));
}

TEST(LuaManagerEntryPoints, PreloadAndInitRunTheStartModulesAndTheHostCallsTheEntryPoints) {
    LuaHost t({{framework("Preload.lua"), "preloaded = (preloaded or 0) + 1"},
               {framework("index.lua"), R"(
                   calls = {}
                   local function add(s) calls[#calls + 1] = s end
                   function tick(dt) add('tick ' .. dt) end
                   function fixed(dt) add(string.format('fixed %.2f', dt)) end
                   function loadScene(name) add('scene ' .. name) end
                   EventManager = {}
                   function EventManager:onEvent(evt, data)
                       add('event ' .. evt .. ' ' .. tostring(self == EventManager))
                   end
                   loadedLogManager = require('LogManager')
                   indexRuns = (indexRuns or 0) + 1
               )"}});
    // Preload runs its module straight away, and the counter in that module would show a second
    // run.
    t.host().Preload();
    EXPECT_EQ(t.run<int>("return preloaded"), 1);
    EXPECT_THAT(t.logText(), HasSubstr(":Log : 加载Preload.Lua\n"));
    EXPECT_FALSE(t.host().tickFunc) << "nothing is fetched before Init";

    t.host().Init();
    EXPECT_THAT(t.logText(), HasSubstr(":Log : Lua Manager init\n"));
    EXPECT_EQ(t.run<int>("return indexRuns"), 1);
    // The pack has no LogManager module, so the require in index must have been answered by native
    // code. Publishing the singleton under a second global lets Lua compare the two for identity.
    t.vm().setGlobal("native", SingleTon<LogManager>::Instance());
    EXPECT_TRUE(t.run<bool>("return loadedLogManager == native"));

    // 0.0625 is 1/16 and exact in binary, so Lua prints the frame time without rounding noise. The
    // fixed step 0.02 is not exact, which is why the script formats it with two decimals.
    t.h.step(1, 0.0625f);  // the host starts in this frame, after its fixed steps
    t.host().loadLuaScene("Main");
    EventManager::sendEvent(GameEvent::ClickStage);
    // Replacing a global later changes nothing: the entry points were fetched at Init.
    t.run("function tick(dt) calls[#calls + 1] = 'replaced' end");
    // 0.0625 / 0.02 = 3.125, which gives three whole fixed steps, and these come before the
    // frame's tick in the recorded list.
    t.h.step(1, 0.0625f);  // three fixed steps, then the frame
    // In "event 5 true" the 5 is ClickStage and the true says that onEvent received the
    // EventManager table itself as self.
    EXPECT_EQ(t.run<std::vector<std::string>>("return calls"),
              (std::vector<std::string>{"tick 0.0625", "scene Main", "event 5 true", "fixed 0.02",
                                        "fixed 0.02", "fixed 0.02", "tick 0.0625"}));
}

TEST(LuaManagerEntryPoints, WithoutATickFramesStillRunTheHousekeeping) {
    LuaHost t({{framework("index.lua"), R"(
        collected = false
        probe = setmetatable({}, {__gc = function() collected = true end})
    )"}});
    // The probe's metatable already holds __gc when setmetatable is called; Lua marks an object
    // for finalization at that moment, so adding the field later would not work.
    t.host().Init();
    EXPECT_FALSE(t.host().tickFunc);
    // The temporary dies at the end of this statement, but the reference it took inside Lua
    // survives it. The two full collections that follow therefore cannot finalize the probe.
    t.vm().global<tavrin::script::LuaValue>("probe");  // a native reference, dropped at once
    t.run("probe = nil collectgarbage() collectgarbage()");
    EXPECT_FALSE(t.run<bool>("return collected")) << "released only by the housekeeping";
    // A frame without a tick function must still drop that reference; after it, GC() can collect
    // the probe and its finalizer sets the flag.
    t.h.step();
    t.host().GC();
    EXPECT_TRUE(t.run<bool>("return collected"));
}

TEST(LuaManagerEvents, EventsReachTheScriptsOnceWithTheirPayloadOnlyAfterInit) {
    LuaHost t({{framework("Preload.lua"), R"(
                   got = {}
                   EventManager = {onEvent = function(self, evt, data) got[#got + 1] = {evt, data} end}
               )"},
               {framework("index.lua"), ""}});
    Recorder native;
    // The native listener counts alongside the scripts, which separates an event that was never
    // sent from one that the scripts did not get.
    EventManager::on(GameEvent::ClickStage, native.listener());
    t.host().Preload();
    EventManager::sendEvent(GameEvent::ClickStage, tavrin::Vector2{3, 4});
    EXPECT_EQ(native.got.size(), 1u);
    EXPECT_EQ(t.run<int>("return #got"), 0) << "before Init the scripts receive nothing";

    t.host().Init();
    LoadingData progress{Loading::LoadingScene, 70};
    EventManager::sendEvent(GameEvent::ClickStage, tavrin::Vector2{3, 4});
    EventManager::sendEvent(GameEvent::OnHide);
    // The payload carries the address of progress, a local that outlives the Lua read below, where
    // state and progress are read as fields of the stored data.
    EventManager::sendEvent(GameEvent::Loading, &progress);
    EventManager::sendEvent(GameEvent::rewardVideoReult, "ok");
    t.run("tavrin.EventManager.luaEvent(5, 'from lua')");
    t.run("tavrin.EventManager.sendEvent(tavrin.GameEvent.OnShow)");
    // The leading 6 is the number of events after Init, one entry per send, so none arrived twice.
    // Vector2 components come back as Lua floats (3.0 4.0), and an event without a payload gives
    // nil. The third group, 0 4 70, is the Loading event with its state and progress.
    EXPECT_EQ(t.run<std::string>(R"(
        local g = got
        return table.concat({#g,
            g[1][1], g[1][2].x, g[1][2].y,
            g[2][1], tostring(g[2][2]),
            g[3][1], g[3][2].state, g[3][2].progress,
            g[4][1], g[4][2],
            g[5][1], g[5][2],
            g[6][1], tostring(g[6][2])}, ' ')
    )"),
              "6 5 3.0 4.0 190 nil 0 4 70 273 ok 5 from lua 191 nil");
    // Three ClickStage events reached the native side: one before Init, one after it, and the one
    // raised from Lua through luaEvent, whose string arrives as a native string payload.
    ASSERT_EQ(native.got.size(), 3u);
    EXPECT_EQ(*native.got[2].string(), "from lua");
}

TEST(LuaManagerEvents, ScriptListenersOnTheBusAreComparedByFunction) {
    LuaHost t({{framework("index.lua"), R"(
        n = 0
        function f(data) n = n + 1 last = data end
        tavrin.EventManager.on(tavrin.GameEvent.ClickMap, f)
        tavrin.EventManager.on(tavrin.GameEvent.ClickMap, f)
    )"}});
    t.host().Init();
    EventManager::sendEvent(GameEvent::ClickMap, tavrin::Vector3{1, 2, 3});
    // The same function registered twice is called twice for one event.
    EXPECT_EQ(t.run<int>("return n"), 2);
    EXPECT_EQ(t.run<double>("return last.z"), 3);
    // A new function with no connection to f matches no registration, so this off removes nothing.
    // The next one removes a single registration of f: n then goes from 2 to 3, where two
    // remaining ones would give 4.
    t.run("tavrin.EventManager.off(tavrin.GameEvent.ClickMap, function(data) end)");
    t.run("tavrin.EventManager.off(tavrin.GameEvent.ClickMap, f)");
    EventManager::sendEvent(GameEvent::ClickMap);
    EXPECT_EQ(t.run<int>("return n"), 3);
    EXPECT_TRUE(t.run<bool>("return last == nil"));
    t.run("tavrin.EventManager.offAll(tavrin.GameEvent.ClickMap)");
    EventManager::sendEvent(GameEvent::ClickMap);
    EXPECT_EQ(t.run<int>("return n"), 3);
    EXPECT_THAT(errorOf([&] { t.run("tavrin.EventManager.on(5, nil)"); }),
                HasSubstr("the listener is empty"));
}

TEST(LuaManagerEvents, TheEventManagerMayBeAnObjectWhoseClassHasOnEvent) {
    LuaHost t({{framework("index.lua"), R"(
        local Base = {}
        function Base:onEvent(evt, data) self.last = evt end
        EventManager = setmetatable({}, {__index = Base})
    )"}});
    // EventManager has no onEvent of its own; it is found through the __index of its metatable, so
    // the lookup has to respect metatables.
    t.host().Init();
    EventManager::sendEvent(GameEvent::OnShow);
    EXPECT_EQ(t.run<int>("return EventManager.last"), 191);
    // The metatable is swapped after Init and still takes effect, so onEvent is looked up when an
    // event is sent. An error raised during that lookup reaches the sender.
    t.run("setmetatable(EventManager, {__index = function(_, key) error('no ' .. key) end})");
    EXPECT_THAT(errorOf([] { EventManager::sendEvent(GameEvent::OnShow); }),
                HasSubstr("no onEvent"));
}

TEST(LuaManagerEvents, ScriptErrorsInOnEventCarryTheirTraceback) {
    LuaHost t({{framework("index.lua"), R"(
        EventManager = {onEvent = function(self, evt)
            if evt == 5 then error('event failed') end
            error({})
        end}
    )"}});
    t.host().Init();
    try {
        EventManager::sendEvent(GameEvent::ClickStage);
        ADD_FAILURE() << "no error";
    } catch (const tavrin::TracedError& e) {
        EXPECT_THAT(e.what(), HasSubstr("index:3: event failed"));
        EXPECT_THAT(e.stackTrace(), HasSubstr("stack traceback"));
        EXPECT_THAT(e.stackTrace(), HasSubstr("index:3:"));
    }
    // OnShow is not 5, so the handler raises a table. That has no message text, and a description
    // of its type takes the place of one.
    EXPECT_THAT(errorOf([] { EventManager::sendEvent(GameEvent::OnShow); }),
                HasSubstr("(error object is a table value)"));
    EXPECT_EQ(t.run<int>("return 1"), 1) << "the VM is still usable";
}

TEST(LuaManagerErrors, AFailingEntryPointIsReportedOnceAndCalledAgainNextTime) {
    LuaHost t({{framework("index.lua"), R"(
        ticks, events = 0, 0
        function tick(dt) ticks = ticks + 1 error('tick failed') end
        function fixed(dt) error('fixed failed') end
        function loadScene(name) error('scene failed ' .. name) end
        EventManager = {onEvent = function(self, evt)
            events = events + 1
            if evt == 5 then error('event failed') end
        end}
    )"}});
    t.host().Init();
    // Errors in tick and fixed are logged and do not leave step. The order is tick in the first
    // frame, then fixed and tick in the second, so both functions are called again after failing.
    t.h.step(2, 0.01f);  // the second frame has one fixed step
    EXPECT_EQ(t.run<int>("return ticks"), 2);
    const auto errors = t.h.messagesOf(Kind::Exception);
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_THAT(errors[0].condition, HasSubstr("tick failed"));
    EXPECT_THAT(errors[0].stackTrace, HasSubstr("stack traceback"));
    EXPECT_THAT(errors[1].condition, HasSubstr("fixed failed"));
    EXPECT_THAT(errors[2].condition, HasSubstr("tick failed"));

    Recorder first, second;
    EventManager::on(GameEvent::ClickStage, first.listener());
    // Unlike the frame functions, a failing onEvent throws out of sendEvent. The native listener
    // has still received both events, and the script handler has run once for each.
    EXPECT_THAT(errorOf([] { EventManager::sendEvent(GameEvent::ClickStage); }),
                HasSubstr("event failed"));
    EXPECT_THAT(errorOf([] { EventManager::sendEvent(GameEvent::ClickStage); }),
                HasSubstr("event failed"));
    EXPECT_EQ(first.got.size(), 2u);
    EXPECT_EQ(t.run<int>("return events"), 2);

    // The failure ends the dispatch of the event whose listener raised the failing one.
    Recorder raiser, after;
    raiser.then = [] { EventManager::sendEvent(GameEvent::ClickStage); };
    EventManager::on(GameEvent::OnShow, raiser.listener());
    EventManager::on(GameEvent::OnShow, after.listener());
    EXPECT_THAT(errorOf([] { EventManager::sendEvent(GameEvent::OnShow); }),
                HasSubstr("event failed"));
    // The nested ClickStage throws through raiser, so the outer OnShow dispatch stops before it
    // reaches after. The events count goes from 2 to 3 for the nested event; OnShow reaching the
    // scripts as well would make it 4.
    EXPECT_EQ(after.got.size(), 0u);
    EXPECT_EQ(t.run<int>("return events"), 3) << "the scripts never saw OnShow";

    EXPECT_THAT(errorOf([&] { t.host().loadLuaScene("Main"); }), HasSubstr("scene failed Main"));
    // OnHide is not 5, so the handler returns normally, which shows that the earlier failures did
    // not block later dispatches.
    EXPECT_NO_THROW(EventManager::sendEvent(GameEvent::OnHide));
}

TEST(LuaManagerErrors, FailingStartModulesAndBadEntryPointsRaiseToTheCaller) {
    struct Case {
        const char* what;
        LuaHost::Scripts pack;
        bool preload;  // the failing step: Preload, else Init
        const char* message;
    };
    const Case cases[] = {
        {"a failing preload",
         {{framework("Preload.lua"), "error('no preload')"}},
         true,
         "no preload"},
        {"a missing preload", {{framework("index.lua"), ""}}, true, "module 'Preload' not found"},
        {"a failing index",
         {{framework("index.lua"), "tick = function() end error('bad index')"}},
         false,
         "bad index"},
        {"a missing index", {{framework("Preload.lua"), ""}}, false, "module 'index' not found"},
        {"a tick that is no function",
         {{framework("index.lua"), "tick = 5"}},
         false,
         "global 'tick'"},
        {"an event manager that is no table",
         {{framework("index.lua"), "EventManager = 1"}},
         false,
         "global 'EventManager'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a host of its own, so globals and loaded modules from one failure cannot
        // influence the next.
        LuaHost t(c.pack);
        auto step = [&] { c.preload ? t.host().Preload() : t.host().Init(); };
        EXPECT_THAT(errorOf(step), HasSubstr(c.message));
        // The failing index case assigns tick before it raises. The field is still empty because
        // entry points are fetched only after index has finished.
        EXPECT_FALSE(t.host().tickFunc);
        EXPECT_FALSE(t.host().luaEventMgr);
    }

    // An empty table passes Init, since only its type counts there. The absent onEvent comes to
    // light when the first event is sent.
    LuaHost t({{framework("index.lua"), "EventManager = {}"}});
    t.host().Init();
    EXPECT_THAT(errorOf([] { EventManager::sendEvent(GameEvent::OnShow); }),
                HasSubstr("no such function onEvent"));
}

}  // namespace

namespace {

// tick looks up game.step anew in each frame, so a reload that changes the game table shows
// without fetching tick again.
const std::string kReloadIndex = R"(
    game = require('game')
    function tick(dt) game.step() end
)";
// M is a local captured by step. The seen list records which version of step ran, and count shows
// which table it wrote to.
const std::string kGameV1 = R"(
    local M = {count = 0, seen = {}}
    function M.step() M.count = M.count + 1; M.seen[#M.seen + 1] = 'old' end
    return M
)";

// A host that has run index, which requires "game" and ticks it every frame.
struct ReloadHost {
    LuaHost t{{{framework("index.lua"), kReloadIndex}, {scripts("game.lua"), kGameV1}}};
    ReloadHost() {
        t.host().Init();
        // These frames make sure the old step has run and left state behind that a reload could
        // lose.
        t.h.step(2);
    }
    void change(const std::string& source) {
        // The pack is written anew as a whole, so index must be listed again. Storing alone
        // changes nothing in the running scripts; they keep the old module until reloadModule.
        t.storePack({{framework("index.lua"), kReloadIndex}, {scripts("game.lua"), source}});
        t.h.clearLog();
    }
    std::vector<std::string> seen() { return t.run<std::vector<std::string>>("return game.seen"); }
};

}  // namespace

TEST(LuaManagerReload, AChangedModuleRunsInPlaceOfTheOldOneKeepingItsTablesState) {
    ReloadHost r;
    const int before = r.t.run<int>("return game.count");
    ASSERT_GT(before, 0);
    r.change(R"(
        local M = {count = 100, seen = {}, added = 'new field'}
        function M.step() M.count = M.count + 10; M.seen[#M.seen + 1] = 'new' end
        return M
    )");
    EXPECT_TRUE(r.t.host().reloadModule("game"));
    r.t.h.step();
    // The new step's M must mean the kept table: a step working on the fresh one would leave this
    // count at before, and taking over the fresh value would give 110.
    EXPECT_EQ(r.t.run<int>("return game.count"), before + 10);  // the kept count, new step
    EXPECT_EQ(r.seen().back(), "new");
    EXPECT_EQ(r.seen().size(), static_cast<std::size_t>(before + 1));
    EXPECT_EQ(r.t.run<std::string>("return game.added"), "new field");
    EXPECT_TRUE(r.t.run<bool>("return require('game') == game"));  // the same table
}

TEST(LuaManagerReload, AModuleThatFailsKeepsTheOldOneAndPrintsWhere) {
    struct Case {
        const char* name;
        const char* source;
        const char* where;
    };
    const Case cases[] = {
        {"a syntax error", "local M = {\nfunction M.step() end\nreturn M", "game:2:"},
        {"an error while it runs", "local M = {}\n\nerror('boom')\nreturn M", "game:3: boom"},
        {"a failing reload hook",
         "local M = {}\nfunction M.__reload(old, new)\n  error('hook')\nend\nreturn M",
         "game:3: hook"},
    };
    // One host serves the three cases on purpose: after each failed reload the old module must
    // still be running when the next case begins.
    ReloadHost r;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t seen = r.seen().size();
        r.change(c.source);
        EXPECT_FALSE(r.t.host().reloadModule("game"));
        // change cleared the log, so the single line belongs to this reload. It names the module
        // and the line in its source, also when the failure lies in the hook.
        ASSERT_EQ(r.t.h.consoleLines().size(), 1u);
        EXPECT_THAT(r.t.h.consoleLines()[0], HasSubstr("reload game failed: "));
        EXPECT_THAT(r.t.h.consoleLines()[0], HasSubstr(c.where));
        r.t.h.step();
        EXPECT_EQ(r.seen().size(), seen + 1);
        EXPECT_EQ(r.seen().back(), "old");
    }
}

TEST(LuaManagerReload, AModulesOwnHookTakesOverTheSwap) {
    ReloadHost r;
    r.change(R"(
        local M = {}
        function M.step() game.seen[#game.seen + 1] = 'hooked' end
        function M.__reload(old, new)
            old.step = new.step
            old.swaps = (old.swaps or 0) + 1
            old.count = -1
        end
        return M
    )");
    // The hook alone decides what moves over: count is -1 because the hook set it, and swaps is 1
    // because it ran once. The hooked step leaves count alone, so the following frame does not
    // disturb the check.
    EXPECT_TRUE(r.t.host().reloadModule("game"));
    r.t.h.step();
    EXPECT_EQ(r.seen().back(), "hooked");
    EXPECT_EQ(r.t.run<int>("return game.swaps"), 1);
    EXPECT_EQ(r.t.run<int>("return game.count"), -1);
    EXPECT_TRUE(r.t.run<bool>("return require('game') == game"));
}

TEST(LuaManagerReload, ModulesNotRequiredOrNotInThePack) {
    ReloadHost r;
    r.t.storePack({{framework("index.lua"), kReloadIndex},
                   {scripts("game.lua"), kGameV1},
                   {scripts("later.lua"), "ran = true\nreturn {}"}});
    EXPECT_TRUE(r.t.host().reloadModule("later"));  // left to load when first required
    EXPECT_TRUE(r.t.run<bool>("return ran == nil and package.loaded.later == nil"));
    // A module that is stored but not yet loaded counts as success without being run; a name that
    // cannot be found gives false and a console line naming it.
    EXPECT_FALSE(r.t.host().reloadModule("absent"));
    EXPECT_THAT(r.t.h.consoleLines().back(), HasSubstr("absent"));
}
