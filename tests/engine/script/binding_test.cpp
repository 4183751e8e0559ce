/*
 * Checks how C++ classes, functions and records are exposed to Lua. The fixture's constructor
 * registers a small set of classes and puts a few native objects into globals; the tests then run
 * short chunks of Lua and compare the results, the error texts or the changes made to the C++
 * objects. Most bound functions return a word or a joined string, so a result tells which overload
 * ran and which arguments it received. Ownership matters as well: objects and records passed by
 * pointer are shared with Lua, while records returned by value become copies that Lua's garbage
 * collector destroys.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "tests/engine/script/script_fixture.h"

namespace tavrin::script::test {
namespace {

// Its members cover the ways a class can be bound: methods, plain fields, a property with only a
// getter, one with only a setter, and static values that are writable or constant.
class Node : public Object {
public:
    // Marks the object as destroyed without freeing it, so a test can use it from Lua afterwards.
    void kill() { markDestroyed(); }
    int value() const { return 7; }
    Node* self() { return this; }
    int id() const { return 99; }
    void setSecret(int v) { secret = v; }

    std::string name = "node";
    Vector3 position;
    int secret = 0;
    static inline int count = 3;
    static inline const int version = 2;
};

// Gives the tests a derived type, for inherited members and for overloads that differ only in how
// exact the object type is.
class UiNode : public Node {
public:
    float width = 0;
};

// Stands for the helper library: functions taking the object first.
struct Extension {
    // Takes a pointer and therefore has to cope with none being given, as happens for nil or a
    // destroyed object. It keeps z, which the caller does not pass.
    static std::string posXY(Node* rect, float x, float y) {
        if (rect) rect->position = {x, y, rect->position.z};
        return "xy";
    }
    static std::string posXYZ(Node*, float, float, float) { return "xyz"; }
    static std::string posUi(UiNode*, UiNode*) { return "ui"; }
    static std::string posNode(Node*, Node*) { return "node"; }
    static std::string posVec(Node*, Vector2) { return "vec2"; }
    // Takes a reference, which cannot be empty, so the binding has to raise an error where a
    // pointer parameter would receive null.
    static std::string nameOf(Node& n) { return n.name; }
};

enum class Gender { Man = 0, Woman = 1 };

// A plain struct that is not derived from Object, so it can be handed to Lua either by pointer or
// by value.
struct Progress {
    int state = 0;
    int progress = 0;
};

// Counts living instances. The declared copy constructor and destructor keep the compiler from
// adding a move constructor, so moves go through the counted copy and the balance stays exact.
struct Counted {
    static inline int alive = 0;
    Counted() { ++alive; }
    Counted(const Counted&) { ++alive; }
    ~Counted() { --alive; }
};

// Joins its arguments into one string, so a test can see exactly which values, given or default,
// have arrived.
std::string describeArgs(int a, int b, std::string c) {
    return std::to_string(a) + "," + std::to_string(b) + "," + c;
}

// As wide as the widest server request the scripts make.
std::string wide(const std::string& a, const std::string& b, int c1, int c2, int c3, int c4, int c5,
                 int c6, int c7, int c8, int c9, int c10, int c11, int c12, int c13, int c14,
                 int c15, int c16, int c17, int c18, int c19, int c20,
                 std::function<int(int)> done) {
    // With the numbers 1 to 20 the sum is 210, and any argument lost or shifted on the way would
    // change the result.
    const int sum = c1 + c2 + c3 + c4 + c5 + c6 + c7 + c8 + c9 + c10 + c11 + c12 + c13 + c14 + c15 +
                    c16 + c17 + c18 + c19 + c20;
    return a + b + std::to_string(done(sum));
}

// Shows both ways to return more than one value: total is read from the call's arguments and
// handed back changed, while note takes no argument and is only handed back.
bool addTo(int& total, int amount, Out<std::string>& note) {
    total += amount;
    note.value = "added " + std::to_string(amount);
    return amount > 0;
}

class BindingTest : public ScriptTest {
protected:
    BindingTest() {
        // Node is registered before UiNode, which names it as its base.
        Class<Node>(vm, "Node")
            .doc("A node of the test scene,\nwith a name")
            .method("value", &Node::value, doc("The node's value"))
            .method("self", &Node::self)
            .field("name", &Node::name)
            .field("position", &Node::position)
            .property("id", &Node::id)
            .writeOnlyProperty("secret", &Node::setSecret)
            .staticField("count", &Node::count)
            .staticField("version", &Node::version);
        Class<UiNode, Node>(vm, "UiNode").field("width", &UiNode::width);
        // Repeating a name adds an overload. Functions registered with extension can also be
        // called as methods on the type of their first parameter, so LuaPos appears on Node and
        // UiNode as well as on Extension.
        Class<Extension>(vm, "Extension")
            .extension("LuaPos", &Extension::posXY, doc("Places the node"), args("rect", "x", "y"))
            .extension("LuaPos", &Extension::posXYZ)
            .extension("LuaPos", &Extension::posUi)
            .extension("LuaPos", &Extension::posNode)
            .extension("LuaPos", &Extension::posVec)
            .staticFunction("nameOf", &Extension::nameOf)
            .staticFunction("kind", [](int) { return std::string("int"); })
            .staticFunction("kind", [](double) { return std::string("double"); })
            .staticFunction("arity", [](int) { return std::string("one"); })
            .staticFunction(
                "arity", [](int, int) { return std::string("two"); }, defaults(5))
            .staticFunction("describe", &describeArgs, defaults(10, std::string("z")))
            .staticFunction("addTo", &addTo)
            .staticFunction("wide", &wide)
            .staticFunction("fail", [] { throw std::runtime_error("native failure"); })
            .staticFunction("progress",
                            [] {
                                // Each call returns a new record by value, so changes Lua makes to
                                // one result cannot reach the next.
                                return Progress{1, 40};
                            })
            .staticFunction("progressOf", [](Progress p) { return p.progress; })
            .staticFunction("counted", [] { return Counted(); });
        Class<Progress>(vm, "Progress")
            .field("state", &Progress::state)
            .field("progress", &Progress::progress);
        Class<Counted>(vm, "Counted");
        // The globals refer to the fixture's own members, so a test can change an object in Lua
        // and look at the result in C++.
        vm.setGlobal("n", &node);
        vm.setGlobal("u", &ui);
        vm.setGlobal("u2", &ui2);
    }

    // Runs a chunk that returns a boolean. A Lua error is caught and reported together with the
    // code, so the remaining checks of the test still run.
    void expectTrue(const std::string& code) {
        try {
            EXPECT_TRUE(vm.run<bool>(code)) << code;
        } catch (const ScriptError& e) {
            ADD_FAILURE() << code << ": " << e.what();
        }
    }

    Node node;
    UiNode ui, ui2;
};

// The number of arguments rules out most candidates, then their types decide, and a closer match
// wins over a looser one. Lua keeps integers and floats apart, so 3 selects the int version while
// 3.0 selects the double one.
TEST_F(BindingTest, OverloadsAreChosenByArgumentCountAndTypes) {
    struct Case {
        const char* call;
        const char* chosen;
    };
    const Case cases[] = {
        {"n:LuaPos(1, 2)", "xy"},
        {"n:LuaPos(1, 2, 3)", "xyz"},
        {"u:LuaPos(u2)", "ui"},   // both UI nodes: the exact overload beats the base one
        {"u:LuaPos(n)", "node"},  // a plain node is no UI node
        {"n:LuaPos(u)", "node"},  // the UI overload needs a UI node as the object
        {"n:LuaPos({x = 1, y = 2})", "vec2"},
        {"u:LuaPos(1, 2)", "xy"},  // a base-class overload serves derived objects
        {"tavrin.Extension.LuaPos(n, 1, 2)", "xy"},
        {"tavrin.Extension.LuaPos(u, u2)", "ui"},
        {"tavrin.Extension.kind(3)", "int"},
        {"tavrin.Extension.kind(3.5)", "double"},
        {"tavrin.Extension.kind(3.0)", "double"},
        {"tavrin.Extension.arity(1)", "one"},  // no default needed beats a default used
        {"tavrin.Extension.arity(1, 2)", "two"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(vm.run<std::string>(std::string("return ") + c.call), c.chosen);
    }
    // The whole message is compared here, with the chunk name and line. The argument list starts
    // with Node because the colon passes the object first.
    EXPECT_EQ(errorOf("n:LuaPos('a', 2)"),
              "[string \"chunk\"]:1: no overload of 'LuaPos' takes "
              "(Node, string, number)");
    EXPECT_NE(errorOf("tavrin.Extension.LuaPos()").find("no overload of 'LuaPos' takes ()"),
              std::string::npos);
}

TEST_F(BindingTest, ExtensionMethodActsOnTheObject) {
    vm.run("n:LuaPos(4, 5)");
    EXPECT_EQ(node.position, (Vector3{4, 5, 0}));
}

// Defaults belong to the last parameters: 10 and "z" fill b and c, while a stays required. A nil
// in the middle counts as missing, so describe(1, nil, 'q') gives 1,10,q.
TEST_F(BindingTest, DefaultsFillMissingAndNilArguments) {
    struct Case {
        const char* call;
        const char* result;
    };
    const Case cases[] = {
        {"describe(1)", "1,10,z"},
        {"describe(1, 2)", "1,2,z"},
        {"describe(1, nil, 'q')", "1,10,q"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vm.run<std::string>(std::string("return tavrin.Extension.") + c.call), c.result);
    EXPECT_NE(errorOf("tavrin.Extension.describe()").find("integer expected, got no value"),
              std::string::npos);
}

TEST_F(BindingTest, InOutAndOutParametersComeBackAfterTheResult) {
    // From 5 and 3 come true, 5 + 3 = 8 and the note, in the order of result first and parameters
    // after it.
    expectTrue(
        "local ok, total, note = tavrin.Extension.addTo(5, 3) "
        "return ok == true and total == 8 and note == 'added 3'");
    // Here the function returns false, and the two extra values must come back all the same.
    expectTrue("return select('#', tavrin.Extension.addTo(1, -1)) == 3");
}

TEST_F(BindingTest, WideFunctionsTakeAllTheirArguments) {
    // The callback receives 210 and adds 1, so the text is "a", "b" and "211". It also takes a Lua
    // function through a std::function parameter.
    EXPECT_EQ(vm.run<std::string>("return tavrin.Extension.wide('a', 'b', 1, 2, 3, 4, 5, 6, 7, 8, "
                                  "9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, "
                                  "function(sum) return sum + 1 end)"),
              "ab211");
    // Two strings and nineteen numbers are 21 arguments, so the first one missing is number 22.
    EXPECT_NE(errorOf("tavrin.Extension.wide('a', 'b', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, "
                      "14, 15, 16, 17, 18, 19)")
                  .find("bad argument #22 to 'wide' (integer expected, got no value)"),
              std::string::npos);
}

TEST_F(BindingTest, NativeExceptionsBecomeLuaErrors) {
    // The last argument of find turns off pattern matching, so the message is searched for as
    // plain text.
    expectTrue(
        "local ok, err = pcall(tavrin.Extension.fail) "
        "return not ok and err:find('native failure', 1, true) ~= nil");
}

TEST_F(BindingTest, FieldsAndProperties) {
    vm.run("n.name = 'renamed' n.position = {x = 1, y = 2, z = 3} n.secret = 5");
    EXPECT_EQ(node.name, "renamed");
    EXPECT_EQ(node.position, (Vector3{1, 2, 3}));
    EXPECT_EQ(node.secret, 5);
    expectTrue("return n.id == 99 and n.name == 'renamed' and n.position.z == 3");
    // Reading an unknown name gives nil, as in a Lua table, while writing one is an error, checked
    // further down with "bogus".
    expectTrue("return n.nothing == nil");
    // The name and value members are declared on Node and reached through a UiNode.
    expectTrue("return u.width == 0 and u.name == 'node' and u:value() == 7");

    EXPECT_NE(errorOf("n.id = 1").find("property 'id' of Node is read-only"), std::string::npos);
    EXPECT_NE(errorOf("return n.secret").find("property 'secret' of Node is write-only"),
              std::string::npos);
    EXPECT_NE(errorOf("n.bogus = 1").find("Node has no field 'bogus'"), std::string::npos);
    EXPECT_NE(errorOf("n.name = {}").find("string expected, got table"), std::string::npos);

    // Class-level fields act on the C++ static itself: 3 + 2 = 5 is visible in Node::count.
    vm.run("tavrin.Node.count = tavrin.Node.count + tavrin.Node.version");
    EXPECT_EQ(Node::count, 5);
    EXPECT_NE(errorOf("tavrin.Node.version = 1").find("read-only"), std::string::npos);
    EXPECT_NE(errorOf("tavrin.Node.typo = 1").find("Node has no class-level field 'typo'"),
              std::string::npos);
}

// Once an object is marked as destroyed, method calls, reads, writes and passing it by reference
// all raise an error that names its class. Asking whether it is null and turning it into text
// still work, so a script can check before use.
TEST_F(BindingTest, DestroyedObjectsRaiseLuaErrorsAndReadAsNull) {
    expectTrue("return not tavrin.isNull(n) and tavrin.isNull(nil) and not tavrin.isNull({})");
    node.kill();
    const char* destroyed = "attempt to use a destroyed Node";
    EXPECT_NE(errorOf("n:value()").find(destroyed), std::string::npos);
    EXPECT_NE(errorOf("return n.name").find(destroyed), std::string::npos);
    EXPECT_NE(errorOf("n.name = 'x'").find(destroyed), std::string::npos);
    EXPECT_NE(errorOf("tavrin.Extension.nameOf(n)").find(destroyed), std::string::npos);
    expectTrue("return tavrin.isNull(n) and tostring(n) == 'Node (destroyed)'");
    // A function taking a pointer gets none, as for nil.
    EXPECT_EQ(vm.run<std::string>("return n:LuaPos(1, 2)"), "xy");
    EXPECT_NE(errorOf("tavrin.Extension.nameOf(nil)").find("Node expected, got nil"),
              std::string::npos);
    // Without the call brackets u.value is the method itself, so the error names a function
    // instead of an object.
    EXPECT_NE(errorOf("tavrin.Extension.nameOf(u.value)").find("Node expected, got function"),
              std::string::npos);
}

TEST_F(BindingTest, ForeignValuesAreNotTakenForNativeObjects) {
    // Lua's own userdata (a file handle) and a method called without its object.
    EXPECT_NE(errorOf("u.value(io.stdout)").find("Node expected, got FILE*"), std::string::npos);
    // With a dot instead of a colon no object is passed, and the method has to notice that before
    // touching anything.
    EXPECT_NE(errorOf("u.value()").find("Node expected, got no value"), std::string::npos);
    // The metatable is hidden behind false, so scripts cannot get hold of it and change how the
    // objects behave.
    expectTrue("return not tavrin.isNull(io.stdout) and getmetatable(u) == false");
}

// Pushing the same object twice must give one userdata, since Lua compares userdata and looks up
// table keys by identity. The same holds for an object handed over through a pointer to its base
// class, which keeps its derived fields.
TEST_F(BindingTest, TheSameObjectGivesTheSameUserdata) {
    vm.setGlobal("again", &node);
    Node* asBase = &ui;
    vm.setGlobal("uAsNode", asBase);
    expectTrue("return rawequal(n, again) and rawequal(n:self(), n)");
    expectTrue("return rawequal(uAsNode, u) and uAsNode.width == 0");
    // Lua equality works as a table key too.
    expectTrue("local t = {[n] = 1} return t[again] == 1");
}

TEST_F(BindingTest, RecordsByPointerAreSharedByValueAreCopied) {
    // Handed over by pointer below, so Lua writes straight into this local variable.
    Progress shared{0, 10};
    vm.setGlobal("p", &shared);
    vm.setGlobal("again", &shared);
    vm.run("p.progress = 50");
    EXPECT_EQ(shared.progress, 50);
    expectTrue("return rawequal(p, again)");

    // The first copy is changed to 90, yet the next call still returns 40. Passing the changed
    // copy back to C++ gives 90, so the change did reach the copy.
    expectTrue(
        "local copy = tavrin.Extension.progress() copy.progress = 90 "
        "local other = tavrin.Extension.progress() "
        "return other.progress == 40 and tavrin.Extension.progressOf(copy) == 90");
    EXPECT_NE(errorOf("tavrin.Extension.progressOf(n)").find("Progress expected, got Node"),
              std::string::npos);
}

TEST_F(BindingTest, CopiesHeldByLuaAreDestroyedWithTheirUserdata) {
    // A baseline, because the counter is static and outlives a single test.
    const int before = Counted::alive;
    vm.run("held = tavrin.Extension.counted()");
    vm.collectGarbage();
    // After a full collection exactly one instance is left, the one held by the global; temporary
    // copies made while returning it are already gone.
    EXPECT_EQ(Counted::alive, before + 1);
    // Removes the last reference, so the next collection runs the C++ destructor and the count
    // returns to its baseline.
    vm.run("held = nil");
    vm.collectGarbage();
    EXPECT_EQ(Counted::alive, before);
}

TEST_F(BindingTest, AnnotationsDescribeTheBindingsAndLoad) {
    // Registered here and not in the fixture, since no other test needs the enum.
    enumeration<Gender>(vm, "Gender", {{"Man", Gender::Man}, {"Woman", Gender::Woman}});
    const std::string text = vm.registry().luaAnnotations();
    // Compiles the text without running it, which proves that it is valid Lua. On failure the
    // message shown is the one Lua left on the stack.
    ASSERT_EQ(luaL_loadstring(vm.state(), text.c_str()), LUA_OK) << lua_tostring(vm.state(), -1);
    // Loading pushed the compiled chunk, which is removed again to keep the stack balanced.
    lua_pop(vm.state(), 1);
    // Fragments that must occur somewhere in the text. A line break in a description becomes a
    // space, parameters without given names are called a1 and so on, and pointers are marked with
    // a question mark because they accept nil. The method form leaves out the object parameter
    // that the plain function lists as rect.
    const char* expected[] = {
        "---A node of the test scene, with a name\n---@class tavrin.Node\n",
        "---@class tavrin.UiNode : tavrin.Node\n",
        "---@field name string\n",
        "---@field position {x: number, y: number, z: number}\n",
        "---@field count integer\n",
        "---Places the node\n---@param rect tavrin.Node?\n---@param x number\n---@param y "
        "number\n---@return string\n",
        "function tavrin.Extension.LuaPos(rect, x, y) end\n",
        "function tavrin.Node:LuaPos(x, y) end\n",
        "---@param a1 tavrin.UiNode?\n---@return string\n"
        "---@overload fun(self: tavrin.UiNode, x: number, y: number): string\n",
        "function tavrin.UiNode:LuaPos(a1) end\n",
        "function tavrin.Node:self() end\n",
        "---The node's value\n---@return integer\nfunction tavrin.Node:value() end\n",
        "---@return tavrin.Node?\n",
        "---@return boolean\n---@return integer\n---@return string\n",
        "---@enum tavrin.Gender\ntavrin.Gender = {\n    Man = 0,\n    Woman = 1,\n}\n",
    };
    // Reports the missing fragment together with the full text, since a failed search alone would
    // not show what was written instead.
    for (const char* e : expected) EXPECT_NE(text.find(e), std::string::npos) << e << "\n" << text;
}

}  // namespace
}  // namespace tavrin::script::test
