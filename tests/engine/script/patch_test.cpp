/*
 * Checks that Lua can replace native operations at run time through tavrin.hotfix. A patchable
 * method first asks its static PatchSlot for a patch and runs that in place of its own body; the
 * slot is chosen by class and operation name. Slots belong to the class, not to an object or a VM,
 * so a patch affects every instance until it is set to nil or its VM closes. Later tests patch an
 * operation that returns a Task and advance it with the harness, and the last one resumes a
 * coroutine by hand.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/testing/harness.h"
#include "tests/engine/script/script_fixture.h"

namespace tavrin::script::test {
namespace {

// A patchable class written the way the game's managers are.
class Counter : public Object {
    // The two strings are the names a script passes to hotfix. Being static, the slots exist
    // before any Counter does, which a constructor patch relies on.
    static inline PatchSlot kCtor{"Counter", ".ctor"};
    static inline PatchSlot kTwice{"Counter", "twice"};
    static inline PatchSlot kScale{"Counter", "scale"};
    static inline PatchSlot kGetLevel{"Counter", "get_level"};
    static inline PatchSlot kSetLevel{"Counter", "set_level"};

public:
    Counter() {
        // There is no return here, unlike in the methods below: a constructor patch adds to the
        // native constructor and finds the members already initialised.
        if (auto* p = kCtor.patch()) [[unlikely]]
            p->call(this);
    }
    int twice(int x) {
        // patch() gives null while nothing is installed, and the native body then runs.
        if (auto* p = kTwice.patch()) [[unlikely]]
            return p->call<int>(this, x);
        return 2 * x;
    }
    static int scale(int x, int by) {
        if (auto* p = kScale.patch()) [[unlikely]]
            return p->call<int>(x, by);
        return x * by;
    }
    int level() const {
        if (auto* p = kGetLevel.patch()) [[unlikely]]
            return p->call<int>(this);
        return level_;
    }
    void setLevel(int v) {
        // The patch replaces the write altogether, so level_ changes only if the patch changes it.
        if (auto* p = kSetLevel.patch()) [[unlikely]]
            return p->call(this, v);
        level_ = v;
    }

    int level_ = 1;  // set before the constructor's patch runs
    std::string tag = "native";
};

class PatchTest : public ScriptTest {
protected:
    PatchTest() {
        Class<Counter>(vm, "Counter")
            .method("twice", &Counter::twice)
            .staticFunction("scale", &Counter::scale)
            .property("level", &Counter::level, &Counter::setLevel)
            .field("tag", &Counter::tag)
            .field("rawLevel", &Counter::level_);
    }
};

TEST_F(PatchTest, AnInstanceOperationRunsThePatchWithTheObjectFirst) {
    Counter counter;
    vm.run(
        "tavrin.hotfix('Counter', 'twice', function(self, x) return x * 10 + self.rawLevel end)");
    // 3 * 10 plus the initial level of 1 gives 31. Once the patch is removed, the native body
    // returns 2 * 3 = 6.
    EXPECT_EQ(counter.twice(3), 31);
    vm.setGlobal("c", &counter);
    // The binding calls the same C++ method, so a call from Lua meets the same slot check.
    EXPECT_EQ(vm.run<int>("return c:twice(2)"), 21) << "Lua callers see the patch too";
    vm.run("tavrin.hotfix('Counter', 'twice', nil)");
    EXPECT_EQ(counter.twice(3), 6);
}

TEST_F(PatchTest, AClassLevelOperationGetsJustItsArguments) {
    vm.run("tavrin.hotfix('Counter', 'scale', function(x, by) return x - by end)");
    EXPECT_EQ(Counter::scale(10, 3), 7);
    vm.run("tavrin.hotfix('Counter', 'scale', nil)");
    EXPECT_EQ(Counter::scale(10, 3), 30);
}

TEST_F(PatchTest, PropertyAccessorsHaveGetAndSetSlots) {
    Counter counter;
    vm.setGlobal("c", &counter);
    vm.run(
        "tavrin.hotfix('Counter', 'get_level', function(self) return 100 end) "
        "tavrin.hotfix('Counter', 'set_level', function(self, v) self.rawLevel = v * 2 end)");
    EXPECT_EQ(counter.level(), 100);
    // The assignment runs setLevel and so the patch, which stores 4 * 2 = 8. The test reads level_
    // directly, since level() would return the patched 100.
    vm.run("c.level = 4");
    EXPECT_EQ(counter.level_, 8);
    EXPECT_EQ(vm.run<int>("return c.level"), 100);
}

TEST_F(PatchTest, AConstructorPatchRunsAfterInitialisation) {
    // The patch has to be in place before the Counter is built. It sees level 1 and its tag
    // replaces "native", so it ran after the member initialisers.
    vm.run(
        "tavrin.hotfix('Counter', '.ctor', function(self) "
        "  seenLevel = self.rawLevel; self.tag = 'patched' end)");
    Counter counter;
    EXPECT_EQ(counter.tag, "patched");
    EXPECT_EQ(vm.run<int>("return seenLevel"), 1);
}

TEST_F(PatchTest, UnknownClassesAndOperationsAreNamed) {
    EXPECT_NE(errorOf("tavrin.hotfix('Nope', 'twice', function() end)")
                  .find("hotfix: no patchable class 'Nope'"),
              std::string::npos);
    EXPECT_NE(errorOf("tavrin.hotfix('Counter', 'thrice', function() end)")
                  .find("hotfix: class 'Counter' has no patchable operation 'thrice'"),
              std::string::npos);
    EXPECT_NE(errorOf("tavrin.hotfix('Counter', 'twice', 5)").find("function expected"),
              std::string::npos);
}

TEST_F(PatchTest, AFailingPatchThrowsToTheNativeCaller) {
    Counter counter;
    vm.run("tavrin.hotfix('Counter', 'twice', function() error('patch broke') end)");
    try {
        counter.twice(1);
        FAIL() << "no error";
    } catch (const ScriptError& e) {
        EXPECT_NE(std::string(e.what()).find("patch broke"), std::string::npos);
    }
    // A result that cannot become the declared int fails in the same way as an error raised inside
    // the patch.
    vm.run("tavrin.hotfix('Counter', 'twice', function() return 'text' end)");
    EXPECT_THROW(counter.twice(1), ScriptError);
}

TEST_F(PatchTest, APatchMayReplaceItselfWhileRunning) {
    Counter counter;
    // The outer function replaces its own slot while it is still running. It must finish and
    // return 1000, and only the next call reaches the new patch.
    vm.run(
        "tavrin.hotfix('Counter', 'twice', function(self, x) "
        "  tavrin.hotfix('Counter', 'twice', function(self, x) return -x end) "
        "  return 1000 end)");
    EXPECT_EQ(counter.twice(5), 1000);
    EXPECT_EQ(counter.twice(5), -5);
    // Ticks release references that native code has dropped, and this one must leave the new patch
    // in place.
    vm.tick();
    EXPECT_EQ(counter.twice(5), -5);
}

TEST(PatchLifetime, ClosingTheVmRemovesItsPatches) {
    // Declared outside the scope of the VM, so the same object is called before and after the VM
    // closes.
    Counter counter;
    {
        Vm vm;
        vm.run("tavrin.hotfix('Counter', 'twice', function() return 0 end)");
        EXPECT_EQ(counter.twice(4), 0);
    }
    EXPECT_EQ(counter.twice(4), 8);
    // A patch of a second VM survives the first one closing.
    Vm keeper;
    keeper.run("tavrin.hotfix('Counter', 'scale', function() return -1 end)");
    {
        Vm other;
        other.run("tavrin.hotfix('Counter', 'twice', function() return 0 end)");
    }
    // Closing the other VM must clear only its own patch; without keeper's patch the result would
    // be 4.
    EXPECT_EQ(Counter::scale(2, 2), -1);
    keeper.run("tavrin.hotfix('Counter', 'scale', nil)");
}

// ---- operations that return a frame task ----

class Runner : public Component {
    static inline PatchSlot kRun{"Runner", "run"};

public:
    // A plain function, not a coroutine, so the slot is checked when run() is called and an error
    // from the patch leaves through that call.
    Task run() {
        if (auto* p = kRun.patch()) [[unlikely]]
            return p->call<Task>(this);
        return nativeRun();
    }
    Task nativeRun() {
        // The count shows whether, and how often, the native body has run.
        ++nativeSteps;
        co_return;
    }
    int nativeSteps = 0;
};

TEST(PatchTask, ALuaFunctionRunsAsAFrameTask) {
    tavrin::test::Harness h;
    Vm vm;
    Class<Runner>(vm, "Runner").field("nativeSteps", &Runner::nativeSteps);
    auto& runner = h.world().createObject().addComponent<Runner>();
    vm.run(
        "steps = 0 "
        "tavrin.hotfix('Runner', 'run', function(self) return function() "
        "  steps = 1 coroutine.yield() "
        "  steps = 2 coroutine.yield(0.5) "
        "  steps = 3 self.nativeSteps = 10 end end)");
    auto steps = [&] { return vm.run<int>("return steps"); };
    // The patch runs once inside run() and returns a Lua function, which becomes the task.
    // startTask then carries it to its first yield.
    TaskHandle task = startTask(runner, runner.run());
    EXPECT_EQ(steps(), 1) << "the first step runs at once";
    // A bare yield waits for one frame. The next yield asks for 0.5 seconds: four steps of 0.1
    // reach only 0.4, and the fifth completes the wait.
    h.step(1, 0.1f);
    EXPECT_EQ(steps(), 2);
    h.step(4, 0.1f);
    EXPECT_EQ(steps(), 2) << "waits half a second";
    h.step(1, 0.1f);
    EXPECT_EQ(steps(), 3);
    EXPECT_TRUE(task.isDone());
    EXPECT_EQ(runner.nativeSteps, 10);
    vm.run("tavrin.hotfix('Runner', 'run', nil)");
}

TEST(PatchTask, AFailingCoroutineEndsItsTaskWithAnError) {
    tavrin::test::Harness h;
    Vm vm;
    Class<Runner>(vm, "Runner");
    auto& runner = h.world().createObject().addComponent<Runner>();
    // The patch returns a ready coroutine here instead of a function. Keeping it in a global lets
    // the test ask for its status afterwards.
    vm.run(
        "co = coroutine.create(function() coroutine.yield() error('task broke') end) "
        "tavrin.hotfix('Runner', 'run', function(self) return co end)");
    TaskHandle task = startTask(runner, runner.run());
    // Resumes past the yield into the error, which is logged as an exception and does not leave
    // step().
    h.step();
    EXPECT_TRUE(task.isDone());
    const auto errors = h.messagesOf(log::Kind::Exception);
    // An ASSERT, because the next line reads errors[0].
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].condition.find("task broke"), std::string::npos) << errors[0].condition;
    EXPECT_EQ(vm.run<std::string>("return coroutine.status(co)"), "dead");
    vm.run("tavrin.hotfix('Runner', 'run', nil)");
}

TEST(PatchTask, NativeTasksReachThePatchToBeReturnedOrWaitedFor) {
    tavrin::test::Harness h;
    Vm vm;
    Class<Runner>(vm, "Runner")
        .method("nativeRun", &Runner::nativeRun)
        .field("nativeSteps", &Runner::nativeSteps);
    auto& runner = h.world().createObject().addComponent<Runner>();

    // Returned as the patch's own result: the native body runs as the task.
    vm.run("tavrin.hotfix('Runner', 'run', function(self) return self:nativeRun() end)");
    startTask(runner, runner.run());
    EXPECT_EQ(runner.nativeSteps, 1);

    // Yielded inside a Lua task: it runs there, and the Lua task goes on once it is done.
    vm.run(R"(
        tavrin.hotfix('Runner', 'run', function(self) return function()
            coroutine.yield(self:nativeRun())
            after = self.nativeSteps
            coroutine.yield()
            coroutine.yield(self:nativeRun())
        end end)
    )");
    // nativeSteps stands at 1 from the task above. The first yielded native task makes it 2 before
    // after is read, the bare yield then waits for the next frame, and the second native task
    // makes it 3 in that step.
    TaskHandle task = startTask(runner, runner.run());
    EXPECT_EQ(vm.run<int>("return after"), 2) << "the native task ran at once, then the Lua one";
    h.step();
    EXPECT_TRUE(task.isDone());
    EXPECT_EQ(runner.nativeSteps, 3);

    // A native task runs once: handing it out again is an error.
    vm.run(R"(
        tavrin.hotfix('Runner', 'run', function(self)
            held = held or self:nativeRun()
            return held
        end)
    )");
    // The global held keeps the Task, so the first run() hands it out and the second offers the
    // same one again.
    startTask(runner, runner.run());
    EXPECT_EQ(runner.nativeSteps, 4);
    try {
        // The error comes from converting the patch's result, before any task could be started.
        runner.run();
        ADD_FAILURE() << "no error";
    } catch (const ScriptError& e) {
        EXPECT_NE(std::string(e.what()).find("already run"), std::string::npos) << e.what();
    }
    vm.run("tavrin.hotfix('Runner', 'run', nil)");
}

TEST(LuaCoroutineTest, YieldsSetTheWait) {
    Vm vm;
    // Converting the function does not run it; the first resume() carries it to the first yield.
    LuaCoroutine co = vm.run<LuaCoroutine>(
        "return function() coroutine.yield() coroutine.yield(2.5) coroutine.yield(-1) "
        "coroutine.yield('soon') end");
    // Each resume() returns the wait requested by the yield it reaches. A bare yield gives 0, a
    // negative number is raised to 0, and a string is refused with an error.
    EXPECT_EQ(co.resume()->seconds, 0.0f);
    EXPECT_EQ(co.resume()->seconds, 2.5f);
    EXPECT_EQ(co.resume()->seconds, 0.0f);
    EXPECT_THROW(co.resume(), ScriptError);
    EXPECT_EQ(co.resume(), std::nullopt) << "finished after its last step";
}

}  // namespace
}  // namespace tavrin::script::test
