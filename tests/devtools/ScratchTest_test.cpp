/*
 * Runs ScratchTest components against a live Lua host: each looks up a function by its dotted name
 * when it starts, calls it, and logs the results or the failure. The fixture turns on the global
 * Debug flag, without which starting does nothing, and loads a chunk of sample functions. A test
 * sets the name, steps the world and reads the captured messages.
 */
#include "devtools/ScratchTest.h"

#include <gtest/gtest.h>

#include <string>

#include "app/GameConst.h"
#include "tests/lua/LuaHostFixture.h"

namespace {

using namespace tavrin;

// Notes that it started, to show the frame went on past a failing scratch test.
class StartProbe : public Component {
public:
    bool started = false;
    void start() override { started = true; }
};

class ScratchTestTest : public ::testing::Test {
protected:
    ScratchTestTest() {
        GameConst::Debug = true;
        lua.host();
        lua.run(R"(
            function answer() return 42, "and", nil end
            function quiet() end
            function fails() error("boom") end
            tools = {nested = {hello = function() return "hi" end}}
            package.loaded.scratchmod = {go = function() return "from a module" end}
            ran = false
            function mark() ran = true end
        )");
    }
    ~ScratchTestTest() override { GameConst::Reset(); }

    // A scratch test made on an active object, started by the next frame.
    ScratchTest& scratch(const std::string& functionName) {
        // The name can be set after the component is added, because it is not read until the next
        // step starts the component.
        auto& test = lua.h.world().createObject("Scratch").addComponent<ScratchTest>();
        test.functionName = functionName;
        return test;
    }
    std::vector<std::string> conditions(log::Kind kind) const {
        std::vector<std::string> out;
        for (const auto& m : lua.h.messagesOf(kind)) out.push_back(m.condition);
        return out;
    }

    luatest::LuaHost lua;
};

TEST_F(ScratchTestTest, LogsTheResultOrTheErrorOfTheNamedFunctionOnce) {
    struct Case {
        const char* functionName;
        log::Kind kind;
        std::string condition;
    };
    // The trailing nil of answer must be logged too, so results are counted and not cut at the
    // first nil. A name that leads to a table, such as tools.nested, fails just like one that
    // leads nowhere.
    const Case cases[] = {
        {"answer", log::Kind::Log, "ScratchTest answer: 42, and, nil"},
        {"quiet", log::Kind::Log, "ScratchTest quiet: no result"},
        {"tools.nested.hello", log::Kind::Log, "ScratchTest tools.nested.hello: hi"},
        {"scratchmod.go", log::Kind::Log, "ScratchTest scratchmod.go: from a module"},
        {"fails", log::Kind::Error, "ScratchTest fails failed: [string \"chunk\"]:4: boom"},
        {"missing", log::Kind::Error, "ScratchTest missing failed: no function named missing"},
        {"tools.nested", log::Kind::Error,
         "ScratchTest tools.nested failed: no function named tools.nested"},
        {"answer.x", log::Kind::Error, "ScratchTest answer.x failed: no function named answer.x"},
        // The name is looked up, never run.
        {"mark()", log::Kind::Error, "ScratchTest mark() failed: no function named mark()"},
        {"", log::Kind::Error, "ScratchTest  failed: no function named "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.functionName);
        // Components of earlier cases stay in the world. With the log emptied and three frames
        // stepped, one that ran a second time would show up as an extra message.
        lua.h.clearLog();
        scratch(c.functionName);
        lua.h.step(3);
        EXPECT_EQ(conditions(c.kind), std::vector<std::string>{c.condition});
        EXPECT_TRUE(lua.h.messagesOf(log::Kind::Exception).empty()) << "no error report";
    }
    // The function mark sets this flag, so false proves that the name "mark()" was not evaluated
    // as code.
    EXPECT_FALSE(lua.run<bool>("return ran"));
}

TEST_F(ScratchTestTest, AFailingFunctionLeavesTheFrameGoing) {
    scratch("fails");
    // Made after the failing component, so that its start comes later in the same frame.
    auto& probe = lua.h.world().createObject("After").addComponent<StartProbe>();
    lua.h.step();
    EXPECT_TRUE(probe.started) << "components after it start in the same frame";
    ASSERT_EQ(lua.h.messagesOf(log::Kind::Error).size(), 1u);
    // The Lua traceback travels in the stack trace of the message, apart from the condition text.
    EXPECT_NE(lua.h.messagesOf(log::Kind::Error)[0].stackTrace.find("traceback"),
              std::string::npos);
}

TEST_F(ScratchTestTest, DoesNothingInAReleaseBuildUnlessRunByHand) {
    GameConst::Debug = false;
    ScratchTest& test = scratch("mark");
    lua.h.step(3);
    EXPECT_FALSE(lua.run<bool>("return ran"));
    EXPECT_TRUE(lua.h.messagesOf(log::Kind::Log).empty());

    // Debug is still off here: the flag holds back only the automatic run, not a direct call.
    EXPECT_TRUE(test.Run());
    EXPECT_TRUE(lua.run<bool>("return ran"));
}

TEST(ScratchTestWithoutHost, SaysThereIsNoLuaHost) {
    // Debug has to be on, or the component would stay silent and never get as far as missing its
    // host.
    GameConst::Debug = true;
    test::Harness h;
    auto& scratch = h.world().createObject("Scratch").addComponent<ScratchTest>();
    scratch.functionName = "answer";
    h.step();
    ASSERT_EQ(h.messagesOf(log::Kind::Error).size(), 1u);
    EXPECT_EQ(h.messagesOf(log::Kind::Error)[0].condition,
              "ScratchTest answer: no Lua host is running");
    GameConst::Reset();
}

}  // namespace
