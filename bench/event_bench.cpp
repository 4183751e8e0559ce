// Cost of raising an event that one native listener and the scripts' event manager receive,
// against calling the same Lua function with the same arguments through a bare lua_pcall plus
// one direct native call.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include "app/SingleTon.h"
#include "app/assembly/GameAssembly.h"
#include "bench/ratio.h"
#include "core/EventManager.h"
#include "engine/loop/loop.h"
#include "engine/scene/world.h"
#include "lua/LuaManager.h"

namespace {

// Running this chunk again replaces the table, so `received` restarts at 0 each time a benchmark
// function is entered.
constexpr const char* kScriptEventManager = R"(
    EventManager = {received = 0}
    function EventManager:onEvent(evt, data)
        self.received = self.received + 1
    end
)";

struct Counter {
    int calls = 0;
    void hit(const EventPayload& para) {
        ++calls;
        benchmark::DoNotOptimize(para);
    }
};

const EventPayload kPayload(tavrin::Vector2{120, 340});

void BM_SendEventToLua(benchmark::State& state) {
    // The app's assembly connects the bus to the Lua host.
    tavrin::ComponentRegistry registry;
    assembleGame(registry);
    tavrin::World world(&registry);
    tavrin::Loop loop(world);
    LuaManager& host = *SingleTon<LuaManager>::Instance();
    host.luaEnv->run(kScriptEventManager);
    // The script has to run first, because the wrapper takes the global table that it defines.
    host.luaEventMgr = std::make_unique<LuaTableEvent>(
        host.luaEnv->global<tavrin::script::LuaTable>("EventManager"));
    Counter counter;
    EventManager::on(GameEvent::ClickStage, Listener(&counter, &Counter::hit));
    for (auto _ : state) EventManager::sendEvent(GameEvent::ClickStage, kPayload);
    // The listener points at the local `counter`, so it has to be removed before the function
    // returns.
    EventManager::offAll(GameEvent::ClickStage);
    if (counter.calls == 0) state.SkipWithError("the native listener was not called");
    // Each event should raise both counts by one: after 1000 events `calls` is 1000, and a
    // `received` below that is reported as an error.
    if (host.luaEnv->run<double>("return EventManager.received") < counter.calls)
        state.SkipWithError("the scripts' event manager did not receive every event");
}
BENCHMARK(BM_SendEventToLua);

void BM_RawPcallAndNativeCall(benchmark::State& state) {
    tavrin::World world;
    tavrin::Loop loop(world);
    LuaManager& host = *SingleTon<LuaManager>::Instance();
    host.luaEnv->run(kScriptEventManager);
    lua_State* L = host.luaEnv->state();
    lua_getglobal(L, "EventManager");
    lua_getfield(L, -1, "onEvent");
    // luaL_ref pops the top value, so the function is stored first and the table beneath it
    // second. That leaves the stack balanced and spares the timed loop any lookup by name.
    const int function = luaL_ref(L, LUA_REGISTRYINDEX);
    const int table = luaL_ref(L, LUA_REGISTRYINDEX);
    Counter counter;
    for (auto _ : state) {
        counter.hit(kPayload);
        lua_rawgeti(L, LUA_REGISTRYINDEX, function);
        lua_rawgeti(L, LUA_REGISTRYINDEX, table);
        lua_pushinteger(L, static_cast<lua_Integer>(GameEvent::ClickStage));
        kPayload.push(L);
        // The three arguments are the table as `self`, the event number and the payload, as the
        // colon-defined `onEvent` expects; no results are kept.
        if (lua_pcall(L, 3, 0, 0) != LUA_OK) {
            state.SkipWithError(lua_tostring(L, -1));
            break;
        }
    }
    // The registry keeps the function and the table alive until these references are released.
    luaL_unref(L, LUA_REGISTRYINDEX, function);
    luaL_unref(L, LUA_REGISTRYINDEX, table);
}
BENCHMARK(BM_RawPcallAndNativeCall);

}  // namespace

TAVRIN_RATIO("event_to_lua_vs_pcall", "BM_SendEventToLua", "BM_RawPcallAndNativeCall");
