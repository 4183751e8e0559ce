/*
 * Checks the Lua VM wrapper from its C++ side: running chunks and converting their results, the
 * shape of script errors, globals, and how `require` finds modules. The fixture gives each of its
 * tests a fresh `vm`, so globals, searchers and module folders set in one do not reach the next.
 * Failures are observed by catching ScriptError or through errorOf, which runs a chunk and hands
 * back the error text, empty when nothing was raised.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "tests/engine/script/script_fixture.h"

namespace tavrin::script::test {
namespace {

using VmTest = ScriptTest;

TEST_F(VmTest, RunReturnsTheFirstResult) {
    EXPECT_EQ(vm.run<int>("return 6 * 7"), 42);
    // Of several returned values the first is converted; the second is dropped without an error.
    EXPECT_EQ(vm.run<std::string>("return ('ab'):rep(2), 'ignored'"), "abab");
    EXPECT_TRUE(vm.run<bool>("return tavrin ~= nil and type(tavrin.hotfix) == 'function'"));
}

TEST_F(VmTest, ErrorsCarryMessageTracebackAndChunkName) {
    struct Case {
        const char* chunkName;
        const char* where;
    };
    // Lua shows a plain chunk name as [string "..."], while a leading @ marks a file name and is
    // shown bare. The 3 is the line of `t.x` within the chunk text.
    const Case cases[] = {{"chunk", "[string \"chunk\"]:3:"}, {"@ui/main.lua", "ui/main.lua:3:"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunkName);
        try {
            vm.run("local function inner()\n  local t = nil\n  return t.x\nend\ninner()",
                   c.chunkName);
            FAIL() << "no error";
        } catch (const ScriptError& e) {
            // rfind with start 0 can match only at the very beginning, so the message must open
            // with the position.
            EXPECT_EQ(e.message().rfind(c.where, 0), 0u) << e.message();
            EXPECT_NE(e.message().find("attempt to index a nil value"), std::string::npos);
            EXPECT_EQ(e.traceback().rfind("stack traceback:", 0), 0u) << e.traceback();
            EXPECT_NE(e.traceback().find("inner"), std::string::npos) << e.traceback();
        }
    }
}

TEST_F(VmTest, ErrorValuesThatAreNotStringsStillGiveAMessage) {
    // A table without __tostring gets a stock text naming its type; with one, the metamethod's
    // result becomes the message.
    EXPECT_EQ(errorOf("error({})"), "(error object is a table value)");
    EXPECT_EQ(errorOf("error(setmetatable({}, {__tostring = function() return 'custom' end}))"),
              "custom");
    // A syntax error surfaces as a ScriptError too, though the chunk never starts running.
    EXPECT_NE(errorOf("return 1 +").find("unexpected symbol"), std::string::npos);
}

TEST_F(VmTest, PrecompiledChunksAreRefused) {
    const std::string bytecode = vm.run<std::string>("return string.dump(function() end)");
    EXPECT_NE(errorOf(bytecode).find("attempt to load a binary chunk"), std::string::npos);
    // Bytecode handed over by a searcher meets the same refusal, so the rule covers `require` as
    // well as run.
    vm.addSearcher([&](const std::string&) -> std::optional<std::string> { return bytecode; });
    EXPECT_NE(errorOf("require('compiled')").find("attempt to load a binary chunk"),
              std::string::npos);
}

TEST_F(VmTest, ConversionOfAResultIsChecked) {
    try {
        vm.run<int>("return 'text'");
        FAIL() << "no error";
    } catch (const ScriptError& e) {
        // The chunk itself succeeds; the error comes from converting its string result to int.
        EXPECT_NE(std::string(e.what()).find("integer expected, got string"), std::string::npos)
            << e.what();
    }
}

TEST_F(VmTest, GlobalsAndLoadedModules) {
    vm.setGlobal("answer", 42);
    vm.setGlobal("name", std::string("旅店"));
    vm.setGlobal("literal", "text");
    EXPECT_TRUE(vm.run<bool>("return answer == 42 and name == '旅店' and literal == 'text'"));
    // A missing global is nil, which reads as an empty optional. The int read of a string further
    // down throws instead of yielding a default.
    EXPECT_EQ(vm.global<std::optional<int>>("missing"), std::nullopt);
    EXPECT_EQ(vm.global<std::string>("name"), "旅店");
    EXPECT_THROW(vm.global<int>("name"), ScriptError);

    // The value counts as already loaded, so `require` returns it as it is and needs no source for
    // it.
    vm.setLoaded("Config", std::string("loaded"));
    EXPECT_EQ(vm.run<std::string>("return require('Config')"), "loaded");
}

TEST_F(VmTest, SearchersServeModulesBeforeTheFileSearchers) {
    // `require` calls a module's chunk with the module name and a second loader value; a.b returns
    // both so that the test can see them.
    std::map<std::string, std::string> pack = {
        {"a.b", "return { name = ..., chunk = select(2, ...) }"},
        {"broken", "return +"},
    };
    std::vector<std::string> asked;
    vm.addSearcher([&](const std::string& module) -> std::optional<std::string> {
        asked.push_back(module);
        auto it = pack.find(module);
        if (it == pack.end()) return std::nullopt;
        return it->second;
    });
    EXPECT_EQ(vm.run<std::string>("return require('a.b').name"), "a.b");
    EXPECT_EQ(vm.run<std::string>("return require('a.b').chunk"), "@a.b");
    EXPECT_EQ(asked, std::vector<std::string>{"a.b"}) << "a loaded module is not searched again";

    // Not in the pack: the module folders are searched and the error names every place tried.
    vm.setModuleFolders({"scripts/", "more/"});
    const std::string missing = errorOf("require('nowhere')");
    EXPECT_NE(missing.find("module 'nowhere' not found"), std::string::npos) << missing;
    EXPECT_NE(missing.find("no module 'nowhere' in the script searcher"), std::string::npos);
    EXPECT_NE(missing.find("no file 'scripts/nowhere.lua'"), std::string::npos) << missing;
    EXPECT_NE(missing.find("no file 'more/nowhere.lua'"), std::string::npos) << missing;

    // The searcher did supply this source, so the failure is reported as a load error and not as a
    // missing module.
    EXPECT_NE(errorOf("require('broken')").find("error loading module 'broken'"),
              std::string::npos);
}

TEST_F(VmTest, OnlyLuaSourceInTheModuleFoldersIsFoundNeverNativeModules) {
    const std::string bytecode = vm.run<std::string>("return string.dump(function() end)");
    // Changes the process's working folder until it goes out of scope, so the relative "scripts/"
    // below resolves inside the temporary folder.
    WorkingFolder here({{"Preload.so", "not a shared object"},
                        {"Preload.lua", "return 'beside the working folder'"},
                        {"scripts/found.lua", "return ..."},
                        {"scripts/sub/nested.lua", "return 'nested'"},
                        {"scripts/compiled.lua", bytecode}});
    vm.setModuleFolders({"scripts/"});

    EXPECT_EQ(vm.run<std::string>("return require('found')"), "found");
    // The dot becomes a folder separator: sub.nested is read from scripts/sub/nested.lua.
    EXPECT_EQ(vm.run<std::string>("return require('sub.nested')"), "nested");
    EXPECT_NE(errorOf("require('compiled')").find("attempt to load a binary chunk"),
              std::string::npos);
    // Neither Preload.so nor Preload.lua of the working folder is tried.
    const std::string missing = errorOf("require('Preload')");
    EXPECT_NE(missing.find("module 'Preload' not found"), std::string::npos) << missing;
    EXPECT_EQ(missing.find("Preload.so"), std::string::npos) << missing;
    EXPECT_EQ(missing.find("./Preload"), std::string::npos) << missing;
    EXPECT_TRUE(vm.run<bool>("return package.cpath == '' and package.loadlib == nil"));
}

TEST_F(VmTest, SearchersRunInTheOrderAdded) {
    vm.addSearcher([](const std::string& m) -> std::optional<std::string> {
        if (m == "shared") return "return 'first'";
        return std::nullopt;
    });
    // Answers for "shared" too, so getting 'first' proves that the earlier searcher wins; "second"
    // shows that nullopt passes the request on to the next one.
    vm.addSearcher([](const std::string& m) -> std::optional<std::string> {
        if (m == "shared" || m == "second") return "return 'second'";
        return std::nullopt;
    });
    EXPECT_EQ(vm.run<std::string>("return require('shared')"), "first");
    EXPECT_EQ(vm.run<std::string>("return require('second')"), "second");
    // The standard package.preload table still serves modules while custom searchers are
    // installed.
    EXPECT_TRUE(
        vm.run<bool>("package.preload.pre = function() return 'pre' end "
                     "return require('pre') == 'pre'"));
}

TEST_F(VmTest, AFailingSearcherIsALuaError) {
    // A C++ exception thrown by a searcher comes out as a ScriptError that names the module and
    // carries the exception's text.
    vm.addSearcher([](const std::string&) -> std::optional<std::string> {
        throw std::runtime_error("pack unreadable");
    });
    const std::string message = errorOf("require('x')");
    EXPECT_NE(message.find("error loading module 'x': pack unreadable"), std::string::npos)
        << message;
}

TEST(VmLifetime, ManyVmsCanBeCreatedAndClosed) {
    for (int i = 0; i < 3; ++i) {
        Vm vm;
        // `x` is a global, so its table stays reachable and must survive the collection that
        // follows.
        vm.run("x = {} for i = 1, 100 do x[i] = tostring(i) end");
        vm.collectGarbage();
        EXPECT_EQ(vm.run<std::string>("return x[100]"), "100");
    }
}

}  // namespace
}  // namespace tavrin::script::test
