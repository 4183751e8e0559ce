/*
 * Checks the conversion of values between Lua and C++ types, including the text of the errors for
 * values that do not fit. The functions bound on Echo return their argument unchanged, so one call
 * from Lua converts a value to native and back. A table of short Lua chunks drives them through
 * the global E, which the fixture sets. The other tests read chunk results straight into native
 * types and follow a shared_ptr record as each side lets go of it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/engine/script/script_fixture.h"

namespace tavrin::script::test {
namespace {

// Empty on purpose: it only gives the bound functions a class name in Lua.
struct Echo {};

template <class T>
T echo(T v) {
    return v;
}

class ConvertTest : public ScriptTest {
protected:
    ConvertTest() {
        Class<Echo>(vm, "Echo")
            .staticFunction("bool", &echo<bool>)
            .staticFunction("i32", &echo<std::int32_t>)
            .staticFunction("i64", &echo<std::int64_t>)
            .staticFunction("u8", &echo<std::uint8_t>)
            .staticFunction("f32", &echo<float>)
            .staticFunction("f64", &echo<double>)
            .staticFunction("str", &echo<std::string>)
            .staticFunction("bytes", &echo<std::vector<std::uint8_t>>)
            .staticFunction("ints", &echo<std::vector<int>>)
            .staticFunction("strs", &echo<std::vector<std::string>>)
            .staticFunction("v2", &echo<Vector2>)
            .staticFunction("v3", &echo<Vector3>)
            .staticFunction("v4", &echo<Vector4>)
            .staticFunction("color", &echo<Color>)
            .staticFunction("opt", &echo<std::optional<int>>)
            .staticFunction("vecs", &echo<std::vector<Vector2>>)
            .staticFunction("level", &echo<Level>);
        enumeration<Level>(vm, "Level", {{"Log", Level::Log}, {"Error", Level::Error}});
        vm.run("E = tavrin.Echo");
    }
    // The gap between 0 and 2 would expose a conversion that used an enumerator's position instead
    // of its value.
    enum class Level { Log = 0, Error = 2 };
};

// Each case is a Lua chunk returning true, or failing with `error` in its message.
struct Case {
    const char* code;
    // Null means the chunk must return true; otherwise this is a fragment of the expected message.
    const char* error = nullptr;
};

// The integer cases sit on both sides of each limit: 2147483647 passes as i32 and 2147483648 does
// not. In Lua 2^63 is a float one above math.maxinteger, so it has no integer form, while 3.0 has
// one. The string '12' is accepted as a number and 'x' is not.
TEST_F(ConvertTest, RoundTripsAndRejections) {
    // A doubled backslash leaves the escape for Lua to read; a real NUL would end the const char*
    // early. Lengths are in bytes, so '中文' counts 6 in UTF-8. A missing z becomes 0 and a missing
    // alpha 1, but Vector2 needs both fields. Inside an array the error names the element instead
    // of the field.
    const Case cases[] = {
        {"return E.bool(true) == true and E.bool(false) == false"},
        {"return E.bool(nil) == false"},
        {"E.bool(0)", "boolean expected, got number"},
        {"return E.i32(2147483647) == 2147483647 and E.i32(-2147483648) == -2147483648"},
        {"E.i32(2147483648)", "integer 2147483648 out of range"},
        {"E.i32(-2147483649)", "out of range"},
        {"return E.i64(math.maxinteger) == math.maxinteger"},
        {"return E.i64(math.mininteger) == math.mininteger"},
        {"return math.type(E.i64(3.0)) == 'integer'"},
        {"E.i64(2^63)", "number has no integer representation"},
        {"E.i32(1.5)", "number has no integer representation"},
        {"E.i32('x')", "integer expected, got string"},
        {"return E.i32('12') == 12"},
        {"return E.u8(255) == 255"},
        {"E.u8(256)", "out of range"},
        {"E.u8(-1)", "out of range"},
        {"return E.f64(0.1) == 0.1 and E.f64(-1e300) == -1e300"},
        {"return E.f32(0.5) == 0.5 and math.abs(E.f32(0.1) - 0.1) < 1e-7"},
        {"E.f64({})", "number expected, got table"},
        {"return E.level(tavrin.Level.Error) == 2 and tavrin.Level.Log == 0"},
        {"return E.str('中文テキスト') == '中文テキスト' and #E.str('中文') == 6"},
        {"return E.str(12) == '12'"},
        {"E.str(nil)", "string expected, got nil"},
        {"return E.str('a\\0b') == 'a\\0b'"},
        {"local b = E.bytes('\\0\\1\\255\\0') return #b == 4 and b == '\\0\\1\\255\\0'"},
        {"local t = E.ints({3, 1, 2}) return #t == 3 and t[1] == 3 and t[3] == 2"},
        {"return #E.ints({}) == 0"},
        {"E.ints({1, 'x'})", "element [2]: integer expected, got string"},
        {"return E.strs({'a', 'b'})[2] == 'b'"},
        {"local v = E.v2({x = 1.5, y = -2}) return v.x == 1.5 and v.y == -2 and v.z == nil"},
        {"E.v2({x = 1})", "field 'y' must be a number"},
        {"E.v2(5)", "table expected, got number"},
        {"local v = E.v3({x = 1, y = 2}) return v.z == 0"},
        {"local v = E.v3({x = 1, y = 2, z = 3}) return v.x + v.y + v.z == 6"},
        {"local v = E.v4({x = 1, y = 2, z = 3, w = 4}) return v.w == 4"},
        {"local c = E.color({r = 1, g = 0.5, b = 0}) return c.a == 1 and c.g == 0.5"},
        {"local c = E.color({r = 1, g = 0.5, b = 0, a = 0.25}) return c.a == 0.25"},
        {"local t = E.vecs({{x = 1, y = 2}, {x = 3, y = 4}}) return t[2].y == 4"},
        {"E.vecs({{x = 1}})", "element [1]: {x: number, y: number} expected, got table"},
        {"return E.opt(nil) == nil and E.opt() == nil and E.opt(7) == 7"},
    };
    for (const Case& c : cases) {
        // The cases share the same assertions, so the chunk is added to a failure to show which
        // one it was.
        SCOPED_TRACE(c.code);
        if (!c.error) {
            // An unexpected error becomes a failure of this case alone, and the remaining cases
            // still run.
            try {
                EXPECT_TRUE(vm.run<bool>(c.code));
            } catch (const ScriptError& e) {
                ADD_FAILURE() << e.what();
            }
        } else {
            const std::string message = errorOf(c.code);
            EXPECT_NE(message.find(c.error), std::string::npos) << "got: " << message;
        }
    }
}

TEST_F(ConvertTest, ValuesReachNativeCodeIntact) {
    EXPECT_EQ(vm.run<std::int64_t>("return math.mininteger"), INT64_MIN);
    // The outer parentheses stop the preprocessor from splitting the braced list into macro
    // arguments at its commas.
    EXPECT_EQ(vm.run<std::vector<std::uint8_t>>("return '\\0\\255'"),
              (std::vector<std::uint8_t>{0, 255}));
    EXPECT_EQ(vm.run<Vector3>("return {x = 1, y = 2, z = 3}"), (Vector3{1, 2, 3}));
    EXPECT_EQ(vm.run<std::vector<std::string>>("return {'α', 'β'}"),
              (std::vector<std::string>{"α", "β"}));
    // A plain Lua integer converts to the enumerator with that value.
    EXPECT_EQ(vm.run<Level>("return 2"), Level::Error);
}

struct Entry {
    int count = 0;
};

TEST_F(ConvertTest, SharedRecordsStayReadableAfterNativeCodeDropsThem) {
    auto entry = std::make_shared<Entry>();
    // Observes the record without owning a share, so it expires when the last real owner is gone.
    std::weak_ptr<Entry> watched = entry;
    Class<Entry>(vm, "Entry").field("count", &Entry::count);
    // Binding Echo again adds to the class that E already refers to. The lambda captures entry by
    // reference, because a copy would hold a share of its own and the record would never expire
    // below.
    Class<Echo>(vm, "Echo")
        .staticFunction("entry", [&entry] { return entry; })
        .staticFunction("none", [] { return std::shared_ptr<Entry>(); })
        .staticFunction("countOf", [](std::shared_ptr<Entry> e) { return e ? e->count : -1; })
        .staticFunction("borrowed", [] {
            // A static object returned by pointer has no shared_ptr owner, which is the case
            // countOf must refuse.
            static Entry plain;
            return &plain;
        });

    // The same record is the same userdata, and writes reach the native record.
    vm.run("held = E.entry() held.count = 3");
    EXPECT_EQ(entry->count, 3);
    EXPECT_TRUE(vm.run<bool>("return rawequal(held, E.entry()) and E.none() == nil"));
    EXPECT_EQ(vm.run<int>("return E.countOf(held)"), 3);
    // nil converts to an empty shared_ptr, so countOf takes its -1 branch.
    EXPECT_EQ(vm.run<int>("return E.countOf(nil)"), -1);
    // A record native code only lends has no share to hand back.
    EXPECT_NE(errorOf("E.countOf(E.borrowed())").find("Entry expected"), std::string::npos);

    entry.reset();  // native code lets go: the script's copy keeps the record
    EXPECT_FALSE(watched.expired());
    EXPECT_EQ(vm.run<int>("return held.count"), 3);
    vm.run("held = nil");
    // Clearing the global is not enough: the script's share goes only when the userdata is
    // collected.
    vm.collectGarbage();
    EXPECT_TRUE(watched.expired());
}

}  // namespace
}  // namespace tavrin::script::test
