#pragma once
// Lua coroutines as frame tasks. A script gives a function (run as a new coroutine) or a
// coroutine; each step resumes it to its next yield:
//   coroutine.yield()      wait for the next frame
//   coroutine.yield(s)     wait s seconds of frame time
// The task ends when the coroutine returns; a Lua error ends it with a ScriptError.
#include <optional>

#include "engine/loop/task.h"
#include "engine/script/ref.h"

namespace tavrin::script {

class LuaCoroutine {
public:
    LuaCoroutine() = default;
    // From the function (started fresh) or coroutine at `idx`; raises a Lua error otherwise.
    static LuaCoroutine fromStack(lua_State* L, int idx);

    // Runs to the next yield: the seconds to wait then (0: the next frame), or none once the
    // coroutine has finished. Throws ScriptError when it fails.
    std::optional<float> resume();

private:
    explicit LuaCoroutine(LuaValue thread) : thread_(std::move(thread)) {}
    LuaValue thread_;
};

// The coroutine driven as a frame task.
Task runAsTask(LuaCoroutine coroutine);

template <>
struct Convert<LuaCoroutine> {
    static constexpr bool isRecord = false;
    static LuaCoroutine get(lua_State* L, int idx) { return LuaCoroutine::fromStack(L, idx); }
    static int match(lua_State* L, int idx) {
        const int t = lua_type(L, idx);
        return t == LUA_TFUNCTION || t == LUA_TTHREAD ? kExact : kNoMatch;
    }
    static std::string luaType(const Registry&) { return "thread|fun()"; }
};

// A frame task from Lua (a patch of an operation that returns one).
template <>
struct Convert<Task> {
    static constexpr bool isRecord = false;
    static Task get(lua_State* L, int idx) { return runAsTask(LuaCoroutine::fromStack(L, idx)); }
    static int match(lua_State* L, int idx) { return Convert<LuaCoroutine>::match(L, idx); }
    static std::string luaType(const Registry& r) { return Convert<LuaCoroutine>::luaType(r); }
};

}  // namespace tavrin::script
