// The helper library against what scripts would do without it: moving an object by numbers
// against building position tables, and its overlap test (a private buffer that holds every
// overlap, copied into the public one) against a bare query into a fixed buffer.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <array>
#include <string>

#include "app/assembly/GameAssembly.h"
#include "bench/ratio.h"
#include "engine/physics2d/physics2d.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/script/script.h"
#include "engine/testing/harness.h"
#include "lua/Extension.h"

namespace {

using namespace tavrin;

constexpr int kMovesPerIteration = 1000;

// Runs the Lua function `chunk` returns, with n moves, once per iteration, on `t`.
void moveLoop(benchmark::State& state, const char* chunk) {
    test::Harness h;
    script::Vm vm;
    registerGameScriptApi(vm.registry());
    Transform& t = h.world().createObject("Mover").transform();
    t.setPosition({0, 0, 5});
    vm.setGlobal("t", t);
    lua_State* L = vm.state();
    if (luaL_loadstring(L, chunk) != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK) {
        state.SkipWithError(lua_tostring(L, -1));
        return;
    }
    const int loop = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, loop);
        lua_pushinteger(L, kMovesPerIteration);
        if (lua_pcall(L, 1, 0, 0) != LUA_OK) {
            state.SkipWithError(lua_tostring(L, -1));
            break;
        }
    }
    luaL_unref(L, LUA_REGISTRYINDEX, loop);
    benchmark::DoNotOptimize(t.position());
}

void BM_ExtensionLuaPos(benchmark::State& state) {
    moveLoop(state, "return function(n) for i = 1, n do t:LuaPos(i, 2) end end");
}
BENCHMARK(BM_ExtensionLuaPos);

void BM_PositionTables(benchmark::State& state) {
    moveLoop(state,
             "return function(n) for i = 1, n do "
             "local p = t.position; t.position = {x = i, y = 2, z = p.z} end end");
}
BENCHMARK(BM_PositionTables);

TAVRIN_RATIO("extension_pos_vs_position_tables", "BM_ExtensionLuaPos", "BM_PositionTables");

// Seven colliders on layer 8 over the probe, one on another layer.
struct OverlapScene {
    test::Harness h;
    physics2d::Physics2D physics{h.loop()};
    physics2d::PolygonCollider2D* probe = nullptr;

    OverlapScene() {
        probe = &h.world().createObject("probe").addComponent<physics2d::PolygonCollider2D>();
        for (const char* name : {"a", "b", "c", "d", "e", "f", "g", "other"}) {
            GameObject& o = h.world().createObject(name);
            o.setLayer(std::string(name) == "other" ? 0 : 8);
            o.addComponent<physics2d::BoxCollider2D>();
        }
    }
};

void BM_CheckCollide2D(benchmark::State& state) {
    OverlapScene scene;
    for (auto _ : state) benchmark::DoNotOptimize(Extension::CheckCollide2D(*scene.probe, "g"));
}
BENCHMARK(BM_CheckCollide2D);

void BM_BareOverlapQuery(benchmark::State& state) {
    OverlapScene scene;
    const physics2d::QueryFilter filter{Extension::kOverlapLayerMask};
    std::array<physics2d::Collider2D*, 16> buffer{};
    for (auto _ : state) {
        const int found = scene.probe->overlap(buffer, filter);
        bool hit = false;
        for (int i = 0; i < found && i < static_cast<int>(buffer.size()); ++i)
            hit = hit || buffer[i]->gameObject().name() == "g";
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_BareOverlapQuery);

TAVRIN_RATIO("check_collide_vs_bare_overlap", "BM_CheckCollide2D", "BM_BareOverlapQuery");

}  // namespace
