/*
 * Runs one Lua function, picked by its dotted name, and logs its results or its error. start calls
 * Run in debug builds only. Run looks up the LuaManager, evaluates a fixed chunk that returns a
 * runner function, and calls that runner with functionName as its argument. Both Lua steps share
 * one try block, so a script error in either ends as a log entry and a false result.
 */
#include "devtools/ScratchTest.h"

#include "app/GameConst.h"
#include "engine/log/log.h"
#include "engine/scene/world.h"
#include "engine/script/ref.h"
#include "lua/LuaManager.h"

namespace {

// Finds the function by its dotted name (globals first, then loaded modules), calls it
// protected and returns its results as text. The name is an argument, never part of code.
constexpr const char* kRunner = R"(return function(path)
    local value
    for key in string.gmatch(path, "[^.]+") do
        if value == nil then
            value = _G[key]
            if value == nil then value = package.loaded[key] end
        elseif type(value) == "table" then
            value = value[key]
        else
            value = nil
        end
        if value == nil then break end
    end
    if type(value) ~= "function" then error("no function named " .. path, 0) end
    local results = table.pack(value())
    if results.n == 0 then return "no result" end
    local texts = {}
    for i = 1, results.n do texts[i] = tostring(results[i]) end
    return table.concat(texts, ", ")
end)";

}  // namespace

void ScratchTest::start() {
    if (GameConst::Debug) Run();
}

bool ScratchTest::Run() {
    const std::string what = "ScratchTest " + functionName;
    auto* lua = world().findObjectOfType<LuaManager>();
    if (!lua || !lua->luaEnv) {
        tavrin::log::message(tavrin::log::Kind::Error, what + ": no Lua host is running");
        return false;
    }
    try {
        // This only creates the runner; the lookup happens in the call below. For ui.shop.open it
        // takes ui from the globals or else the loaded modules, then indexes shop and open.
        const auto runner = lua->luaEnv->run<tavrin::script::LuaFunction>(kRunner, "=ScratchTest");
        const auto result = runner.call<std::string>(functionName);
        tavrin::log::message(tavrin::log::Kind::Log, what + ": " + result);
        // A function that returns nothing also counts as a success, logged as "no result".
        return true;
    } catch (const tavrin::script::ScriptError& e) {
        tavrin::log::message(tavrin::log::Kind::Error, what + " failed: " + e.message(),
                             e.traceback());
        return false;
    }
}
