/*
 * Checks how functions, tables and payloads cross between Lua and native code as std::function,
 * LuaFunction, LuaTable and Payload values. The fixture binds Bus, whose listener list plays the
 * part of an event bus, and Item, a bare Object. The tests then run Lua chunks in the fixture's vm
 * and inspect the outcome from either side. Bus::listeners is static and outlives any single vm,
 * so the fixture empties it before and after each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/engine/script/script_fixture.h"

namespace tavrin::script::test {
namespace {

class Item : public Object {
public:
    // The object counts as destroyed while its C++ storage stays alive, so a test can still pass
    // its address to Lua afterwards.
    void kill() { markDestroyed(); }
};

// A listener list that, like the event bus, removes listeners by identity.
struct Bus {
    static inline std::vector<std::function<void(int)>> listeners;
    static void on(std::function<void(int)> f) { listeners.push_back(std::move(f)); }
    static void off(const std::function<void(int)>& f) {
        // Two std::function values cannot be compared with ==, so the match is on the Lua function
        // behind them. A listener that was added twice is removed in both places.
        std::erase_if(listeners, [&](const auto& l) { return luaIdentity(l) == luaIdentity(f); });
    }
    static void fire(int v) {
        // The loop runs over a copy, because a listener may call on or off and change the list
        // while the event is being delivered. Such changes take effect from the next fire.
        for (auto& l : std::vector(listeners)) l(v);
    }
    static int callBack(const std::function<int(int)>& f, int v) { return f(v); }
    static std::function<int(int)> doubler() {
        return [](int v) { return v * 2; };
    }
    // True only if the function came back from Lua as the native callable it was: it is not empty,
    // has no Lua function behind it and still doubles. The emptiness test comes first because
    // calling an empty std::function throws.
    static bool isDoubler(const std::function<int(int)>& f) {
        return f && !luaIdentity(f) && f(4) == 8;
    }
};

class CallableTest : public ScriptTest {
protected:
    CallableTest() {
        Bus::listeners.clear();
        Class<Bus>(vm, "Bus")
            .staticFunction("on", &Bus::on)
            .staticFunction("off", &Bus::off)
            .staticFunction("fire", &Bus::fire)
            .staticFunction("callBack", &Bus::callBack)
            .staticFunction("doubler", &Bus::doubler)
            .staticFunction("isDoubler", &Bus::isDoubler);
        // No members are bound, since the tests only pass Items through Lua as objects.
        Class<Item>(vm, "Item");
    }
    // Runs before the ScriptTest base is torn down, so Lua functions still listed are dropped
    // first.
    ~CallableTest() override { Bus::listeners.clear(); }
};

TEST_F(CallableTest, OneFunctionGivesCallablesOfOneIdentity) {
    vm.run("function f(x) end function g(x) end");
    auto a = vm.global<std::function<void(float)>>("f");
    auto b = vm.global<std::function<void(float)>>("f");
    auto c = vm.global<std::function<void(float)>>("g");
    ASSERT_NE(luaIdentity(a), nullptr);
    EXPECT_EQ(luaIdentity(a), luaIdentity(b));
    EXPECT_NE(luaIdentity(a), luaIdentity(c));
    // A plain C++ lambda has no Lua function behind it, so its identity is null.
    EXPECT_EQ(luaIdentity(std::function<void(float)>([](float) {})), nullptr);
    EXPECT_TRUE(vm.global<LuaFunction>("f") == vm.global<LuaFunction>("f"));
    EXPECT_FALSE(vm.global<LuaFunction>("f") == vm.global<LuaFunction>("g"));
    EXPECT_EQ(vm.global<LuaFunction>("f").identity(), luaIdentity(a));
    // An undefined global is nil, which converts to an empty std::function instead of raising an
    // error.
    EXPECT_FALSE(vm.global<std::function<void()>>("undefined"));
}

// Each call to on or off converts its argument anew, so off(a) can find the listener only by
// identity. fire(1) then reaches b alone, and removing a function that was never added changes
// nothing, so fire(2) reaches b again: "b1 b2".
TEST_F(CallableTest, OffRemovesExactlyWhatOnAdded) {
    vm.run(
        "seen = {} "
        "local function a(v) seen[#seen + 1] = 'a' .. v end "
        "local function b(v) seen[#seen + 1] = 'b' .. v end "
        "tavrin.Bus.on(a) tavrin.Bus.on(b) tavrin.Bus.off(a) tavrin.Bus.fire(1) "
        "tavrin.Bus.off(function() end) tavrin.Bus.fire(2)");
    EXPECT_EQ(vm.run<std::string>("return table.concat(seen, ' ')"), "b1 b2");
}

TEST_F(CallableTest, ReferencesDroppedByNativeCodeAreReleasedAtTheNextTick) {
    // A table with weak values does not keep the function alive, so weak[1] shows whether
    // something else still holds it, here the native callable.
    vm.run("weak = setmetatable({}, {__mode = 'v'}) weak[1] = function() end");
    auto held = vm.run<std::function<void()>>("return weak[1]");
    auto isAlive = [&] {
        // Without a full collection an unreachable function could still sit in the weak table and
        // look alive.
        vm.collectGarbage();
        return vm.run<bool>("return weak[1] ~= nil");
    };
    EXPECT_TRUE(isAlive());
    vm.tick();
    EXPECT_TRUE(isAlive()) << "a held callable keeps its function";
    held = nullptr;
    EXPECT_TRUE(isAlive()) << "released only at the next tick";
    vm.tick();
    EXPECT_FALSE(isAlive());
}

TEST_F(CallableTest, ArgumentsAndResultsConvert) {
    Item item;
    auto f = vm.run<std::function<std::string(Item*, bool, Vector2)>>(
        "return function(obj, flag, v) return tostring(tavrin.isNull(obj)) .. tostring(flag) .. "
        "string.format('%g', v.x + v.y) end");
    // 1 + 2 prints as "3" because %g drops the fraction of a whole float. A null Item* arrives as
    // a value that tavrin.isNull accepts.
    EXPECT_EQ(f(&item, true, {1, 2}), "falsetrue3");
    EXPECT_EQ(f(nullptr, false, {0, 0}), "truefalse0");

    // rawequal skips metamethods, so this holds only if one native object is pushed as one and the
    // same Lua value both times.
    auto same = vm.run<std::function<bool(Item*, Item*)>>(
        "return function(a, b) return rawequal(a, b) end");
    EXPECT_TRUE(same(&item, &item));

    auto wrong = vm.run<std::function<int()>>("return function() return 'x' end");
    // Fetching the function succeeds whatever it returns. The result is converted after the call,
    // so the error comes from wrong() itself.
    try {
        wrong();
        FAIL() << "no error";
    } catch (const ScriptError& e) {
        EXPECT_NE(std::string(e.what()).find("bad result: integer expected, got string"),
                  std::string::npos);
    }
}

TEST_F(CallableTest, LuaErrorsReachTheNativeCallerWithTraceback) {
    // The leading @ marks the chunk name as a file name, so Lua's messages begin with "ui.lua:1:".
    auto f = vm.run<std::function<void(int)>>(
        "return function(v) local function deep() error('boom ' .. v) end deep() end", "@ui.lua");
    try {
        f(3);
        FAIL() << "no error";
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.message(), "ui.lua:1: boom 3");
        EXPECT_NE(e.traceback().find("deep"), std::string::npos) << e.traceback();
    }
    // A failed call leaves the VM usable and the callable callable.
    EXPECT_THROW(f(4), ScriptError);
    EXPECT_EQ(vm.run<int>("return 1"), 1);
}

TEST_F(CallableTest, ErrorsCrossNativeFramesBackIntoLua) {
    // The error leaves the Lua callback, passes through the native callBack frame and becomes a
    // Lua error again for pcall to catch. The plain find allows for a position in front of
    // 'inner'.
    EXPECT_TRUE(
        vm.run<bool>("local ok, err = pcall(tavrin.Bus.callBack, function() error('inner') end, 1) "
                     "return not ok and err:find('inner', 1, true) ~= nil"));
    EXPECT_EQ(vm.run<int>("return tavrin.Bus.callBack(function(v) return v + 1 end, 41)"), 42);
}

TEST_F(CallableTest, NativeCallablesTravelThroughLuaUnchanged) {
    EXPECT_TRUE(
        vm.run<bool>("local d = tavrin.Bus.doubler() return d(21) == 42 and "
                     "tavrin.Bus.isDoubler(d)"));
    vm.run("kept = tavrin.Bus.doubler()");
    // The global alone must keep the native callable alive through a collection.
    vm.collectGarbage();
    EXPECT_EQ(vm.run<int>("return kept(5)"), 10);
}

TEST_F(CallableTest, CallablesOutlivingTheirVmFailCleanly) {
    std::function<void()> orphan;
    LuaTable table;
    {
        // The inner scope closes this VM while orphan and table still refer to it.
        Vm other;
        orphan = other.run<std::function<void()>>("return function() end");
        table = other.run<LuaTable>("return {}");
    }
    try {
        orphan();
        FAIL() << "no error";
    } catch (const ScriptError& e) {
        EXPECT_STREQ(e.what(), "the Lua VM is closed");
    }
    EXPECT_THROW(table.callMethod("onEvent"), ScriptError);
}

TEST_F(CallableTest, TablesAsInterfacesCallTheirMethods) {
    auto manager = vm.run<LuaTable>(
        "EventManager = {count = 0} "
        "function EventManager:onEvent(evt, data) self.count = self.count + evt; self.last = data "
        "end "
        "return EventManager");
    // callMethod passes the table itself as self, which lets the method update its own count. The
    // empty payload of the next call arrives as nil, so it clears last while count goes from 5 to
    // 7.
    manager.callMethod("onEvent", 5, Payload(Vector2{3, 4}));
    manager.callMethod("onEvent", 2, Payload());
    EXPECT_TRUE(vm.run<bool>("return EventManager.count == 7 and EventManager.last == nil"));
    manager.callMethod("onEvent", 1, Payload(std::string("loaded")));
    EXPECT_TRUE(vm.run<bool>("return EventManager.last == 'loaded'"));

    // A field that is not a function is reported in the same way as a missing one.
    auto empty = vm.run<LuaTable>("return {onEvent = 'not a function'}");
    try {
        empty.callMethod("onEvent", 5, Payload());
        FAIL() << "no error";
    } catch (const ScriptError& e) {
        EXPECT_STREQ(e.what(), "no such function onEvent");
    }
    EXPECT_EQ(vm.run<LuaTable>("return {x = function(self, a) return a * 2 end}")
                  .callMethod<int>("x", 21),
              42);
}

TEST_F(CallableTest, PayloadsRoundTrip) {
    Item item;
    struct Case {
        const char* name;
        Payload payload;
        const char* check;  // Lua, with the payload as `p`
    };
    const Case cases[] = {
        {"none", Payload(), "p == nil"},
        {"bool", Payload(true), "p == true"},
        {"integer", Payload(7), "math.type(p) == 'integer' and p == 7"},
        {"float", Payload(0.5f), "p == 0.5"},
        {"string", Payload("文字"), "p == '文字'"},
        {"vector2", Payload(Vector2{1, 2}), "p.x == 1 and p.y == 2"},
        {"vector3", Payload(Vector3{1, 2, 3}), "p.z == 3"},
        {"object", Payload(&item), "not tavrin.isNull(p)"},
    };
    // Compiles the check text as a chunk that receives the payload through its varargs, so p is
    // the converted value itself.
    auto check = vm.run<std::function<bool(const Payload&, std::string)>>(
        "return function(p, code) return load('local p = ... return ' .. code)(p) end");
    for (const Case& c : cases) EXPECT_TRUE(check(c.payload, c.check)) << c.name;

    auto echo = vm.run<std::function<Payload(const Payload&)>>("return function(p) return p end");
    EXPECT_TRUE(echo(Payload()).empty());
    EXPECT_EQ(*echo(Payload(7)).integer(), 7);
    EXPECT_EQ(echo(Payload(0.25)).number(), 0.25);
    EXPECT_EQ(*echo(Payload("s")).string(), "s");
    EXPECT_EQ(echo(Payload(&item)).object<Item>(), &item);
    // A script's own value goes back to Lua as itself.
    auto same = vm.run<std::function<bool(const Payload&)>>(
        "box = {} return function(p) return rawequal(p, box) end");
    EXPECT_TRUE(same(vm.global<Payload>("box")));
    // The Item is still in scope, but once it is marked destroyed the payload yields null instead
    // of its address.
    item.kill();
    EXPECT_EQ(echo(Payload(&item)).object<Item>(), nullptr);
}

}  // namespace
}  // namespace tavrin::script::test
