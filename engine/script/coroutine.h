#pragma once
// Lua coroutines as frame tasks. A script gives a function (run as a new coroutine) or a
// coroutine; each step resumes it to its next yield:
//   coroutine.yield()      wait for the next frame
//   coroutine.yield(s)     wait s seconds of frame time
//   coroutine.yield(task)  run a native frame task (tavrin.Task) inside this one
// The task ends when the coroutine returns; a Lua error ends it with a ScriptError.
//
// A native frame task reaches Lua as a tavrin.Task: a patch may return it as its own result
// or yield it, once; a task taken a second time is an error.
#include <optional>

#include "engine/loop/task.h"
#include "engine/script/ref.h"

namespace tavrin::script {

class LuaCoroutine {
public:
    LuaCoroutine() = default;
    // From the function (started fresh) or coroutine at `idx`; raises a Lua error otherwise.
    static LuaCoroutine fromStack(lua_State* L, int idx);

    // What a step waits for: `seconds` of frame time (0: the next frame), or `task` to finish.
    struct Wait {
        float seconds = 0;
        Task task;
    };
    // Runs to the next yield: what to wait for then, or none once the coroutine has finished.
    // Throws ScriptError when it fails.
    std::optional<Wait> resume();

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

namespace detail {
// The native task held by the tavrin.Task at `idx`, taken out of it; none for any other value.
// Raises a Lua error for a task already taken.
std::optional<Task> takeTask(lua_State* L, int idx);
}  // namespace detail

// A frame task to and from Lua: native tasks as tavrin.Task; from Lua also a function or
// coroutine (a patch of an operation that returns a task).
template <>
struct Convert<Task> {
    static constexpr bool isRecord = false;
    static void push(lua_State* L, Task&& task) {
        void* storage = detail::newValueUserdata(L, detail::classFor<Task>(L), sizeof(Task));
        new (storage) Task(std::move(task));
        detail::adoptValue(L, -1, storage);
    }
    static Task get(lua_State* L, int idx) {
        if (std::optional<Task> native = detail::takeTask(L, idx)) return std::move(*native);
        return runAsTask(LuaCoroutine::fromStack(L, idx));
    }
    static int match(lua_State* L, int idx) {
        const detail::UserdataHeader* h = detail::userdataAt(L, idx);
        if (h) return h->cls == &detail::classFor<Task>(L) ? kExact : kNoMatch;
        return Convert<LuaCoroutine>::match(L, idx);
    }
    static std::string luaType(const Registry& r) {
        return r.luaTypeOf(detail::typeId<Task>(), "") + "|" + Convert<LuaCoroutine>::luaType(r);
    }
};

}  // namespace tavrin::script
