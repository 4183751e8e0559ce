// Cost of the script binding against hand-written Lua C API code doing the same work, and the
// cost of an empty patch slot check.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include "bench/ratio.h"
#include "engine/script/script.h"

namespace {

using namespace tavrin;
using namespace tavrin::script;

constexpr int kCallsPerIteration = 1000;

// Compiles `chunk` (which returns a function of n) and runs that function once per iteration.
void runLoop(benchmark::State& state, Vm& vm, const char* chunk) {
    lua_State* L = vm.state();
    if (luaL_loadstring(L, chunk) != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK) {
        state.SkipWithError(lua_tostring(L, -1));
        return;
    }
    const int loop = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, loop);
        lua_pushinteger(L, kCallsPerIteration);
        if (lua_pcall(L, 1, 1, 0) != LUA_OK) {
            state.SkipWithError(lua_tostring(L, -1));
            break;
        }
        benchmark::DoNotOptimize(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    luaL_unref(L, LUA_REGISTRYINDEX, loop);
}

// ---- a class-level function ----

struct BenchMath {
    static double add(double a, double b) { return a + b; }
};

int addByHand(lua_State* L) {
    lua_pushnumber(L, luaL_checknumber(L, 1) + luaL_checknumber(L, 2));
    return 1;
}

constexpr const char* kFreeLoop =
    "local add = tavrin.BenchMath.add "
    "return function(n) local s = 0 for i = 1, n do s = add(s, 1.5) end return s end";

void BM_LuaCallFreeBound(benchmark::State& state) {
    Vm vm;
    Class<BenchMath>(vm, "BenchMath").staticFunction("add", &BenchMath::add);
    runLoop(state, vm, kFreeLoop);
}
BENCHMARK(BM_LuaCallFreeBound);

void BM_LuaCallFreeCapi(benchmark::State& state) {
    Vm vm;
    lua_State* L = vm.state();
    lua_getglobal(L, "tavrin");
    lua_newtable(L);
    lua_pushcfunction(L, addByHand);
    lua_setfield(L, -2, "add");
    lua_setfield(L, -2, "BenchMath");
    lua_pop(L, 1);
    runLoop(state, vm, kFreeLoop);
}
BENCHMARK(BM_LuaCallFreeCapi);

TAVRIN_RATIO("lua_call_free_vs_capi", "BM_LuaCallFreeBound", "BM_LuaCallFreeCapi");

// ---- a method of a native object ----

class Accumulator : public Object {
public:
    double add(double a, double b) const { return a + b + bias; }
    double bias = 0;
};

// The usual hand-written userdata: a metatable with its methods, checked with luaL_checkudata.
struct HandAccumulator {
    double bias = 0;
};

int handAdd(lua_State* L) {
    auto* self = static_cast<HandAccumulator*>(luaL_checkudata(L, 1, "HandAccumulator"));
    lua_pushnumber(L, luaL_checknumber(L, 2) + luaL_checknumber(L, 3) + self->bias);
    return 1;
}

constexpr const char* kMemberLoop =
    "local o = obj "
    "return function(n) local s = 0 for i = 1, n do s = o:add(s, 1.5) end return s end";

void BM_LuaCallMemberBound(benchmark::State& state) {
    Vm vm;
    // With a field, as game classes have, so member lookup takes the accessor path.
    Class<Accumulator>(vm, "Accumulator")
        .method("add", &Accumulator::add)
        .field("bias", &Accumulator::bias);
    Accumulator accumulator;
    vm.setGlobal("obj", &accumulator);
    runLoop(state, vm, kMemberLoop);
}
BENCHMARK(BM_LuaCallMemberBound);

void BM_LuaCallMemberCapi(benchmark::State& state) {
    Vm vm;
    lua_State* L = vm.state();
    new (lua_newuserdatauv(L, sizeof(HandAccumulator), 0)) HandAccumulator();
    luaL_newmetatable(L, "HandAccumulator");
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, handAdd);
    lua_setfield(L, -2, "add");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "obj");
    runLoop(state, vm, kMemberLoop);
}
BENCHMARK(BM_LuaCallMemberCapi);

TAVRIN_RATIO("lua_call_member_vs_capi", "BM_LuaCallMemberBound", "BM_LuaCallMemberCapi");

// ---- an empty patch slot ----

struct Mover {
    float position[8] = {};
    float velocity[8] = {1, -2, 3, -4, 5, -6, 7, -8};
};

// A small operation in the form of the patchable managers' operations. The body is the same
// inlined code on both sides and has no data-dependent branch, so the two differ by the slot
// check alone, not by how the predictor happens to learn each side's branches.
struct Patchable {
    static inline PatchSlot kStep{"BenchPatchable", "step"};

    [[gnu::noinline]] static float step(Mover& m, float dt) {
        if (auto* p = kStep.patch()) [[unlikely]]
            return p->call<float>(&m, dt);
        return body(m, dt);
    }
    [[gnu::noinline]] static float stepPlain(Mover& m, float dt) { return body(m, dt); }

    // Eases every position towards where its velocity leads: bounded, so it never reaches
    // denormal or infinite values however long it runs.
    [[gnu::always_inline]] static inline float body(Mover& m, float dt) {
        float sum = 0;
        for (int i = 0; i < 8; ++i) {
            const float p = m.position[i] * 0.98f + m.velocity[i] * dt;
            m.position[i] = p;
            sum += p;
        }
        return sum;
    }
};

template <float (*Step)(Mover&, float)>
void runSteps(benchmark::State& state) {
    Mover mover;
    float dt = 0.016f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(dt);
        benchmark::DoNotOptimize(Step(mover, dt));
        benchmark::ClobberMemory();
    }
}

void BM_PatchSlotEmpty(benchmark::State& state) {
    runSteps<&Patchable::step>(state);
}
BENCHMARK(BM_PatchSlotEmpty);

void BM_PatchSlotPlain(benchmark::State& state) {
    runSteps<&Patchable::stepPlain>(state);
}
BENCHMARK(BM_PatchSlotPlain);

TAVRIN_RATIO("patch_slot_empty_vs_plain", "BM_PatchSlotEmpty", "BM_PatchSlotPlain");

}  // namespace
