/*
 * Steps a Lua coroutine from native code and wraps the stepping in a frame task. A function or
 * thread taken from the stack becomes a held thread, and runAsTask resumes it repeatedly, awaiting
 * what each yield asked for until no wait comes back. The coroutine's own stack carries the state
 * between steps: once it has ended, that stack is empty and further resumes return none.
 */
#include "engine/script/coroutine.h"

#include <algorithm>

namespace tavrin::script {

LuaCoroutine LuaCoroutine::fromStack(lua_State* L, int idx) {
    const int type = lua_type(L, idx);
    if (type == LUA_TTHREAD) return LuaCoroutine(LuaValue::fromStack(L, idx));
    if (type != LUA_TFUNCTION) detail::typeError(L, idx, "function or coroutine");
    idx = lua_absindex(L, idx);
    lua_State* co = lua_newthread(L);
    lua_pushvalue(L, idx);
    // The new thread's stack now holds just the function, which is the form lua_resume needs to
    // start it.
    lua_xmove(L, co, 1);
    LuaCoroutine coroutine(LuaValue::fromStack(L, -1));
    lua_pop(L, 1);
    return coroutine;
}

namespace detail {

// Moving the task out leaves the userdata in place with an invalid task, which is how a second
// take is detected.
std::optional<Task> takeTask(lua_State* L, int idx) {
    const UserdataHeader* h = userdataAt(L, idx);
    if (!h || h->cls != &classFor<Task>(L)) return std::nullopt;
    auto* task = static_cast<Task*>(h->typed);
    if (!task || !task->valid()) luaL_error(L, "this frame task was already run");
    return std::move(*task);
}

}  // namespace detail

std::optional<LuaCoroutine::Wait> LuaCoroutine::resume() {
    lua_State* L = thread_.liveState();
    if (!lua_checkstack(L, 2)) throw ScriptError("Lua stack overflow");
    thread_.push(L);
    lua_State* co = lua_tothread(L, -1);
    lua_pop(L, 1);  // the reference keeps the coroutine alive
    const int status = lua_status(co);
    if (status == LUA_OK) {
        // LUA_OK covers a fresh, a finished and an active coroutine: an active one has a call
        // frame at level 0, and a finished one has an empty stack.
        lua_Debug ar;
        if (lua_getstack(co, 0, &ar)) throw ScriptError("cannot resume a running coroutine");
        if (lua_gettop(co) == 0) return std::nullopt;  // finished
    } else if (status != LUA_YIELD) {
        return std::nullopt;  // ended by an error
    }
    int results = 0;
    const int resumed = lua_resume(co, L, 0, &results);
    if (resumed == LUA_YIELD) {
        // The yielded values are on top: with 3 slots in use and 2 results, the first is at index
        // 2.
        const int first = lua_gettop(co) - results + 1;
        Wait wait;
        bool valid = results == 0 || lua_isnil(co, first);
        if (results > 0 && lua_type(co, first) == LUA_TNUMBER) {
            // A negative wait becomes 0, which means the next frame.
            wait.seconds = std::max(static_cast<float>(lua_tonumber(co, first)), 0.0f);
            valid = true;
        } else if (results > 0 && lua_type(co, first) == LUA_TUSERDATA) {
            std::optional<Task> task;
            detail::protectedCall(L, [&](lua_State* S) {
                lua_pushvalue(co, first);
                lua_xmove(co, S, 1);
                task = detail::takeTask(S, -1);
            });
            if (task) wait.task = std::move(*task);
            valid = valid || wait.task.valid();
        }
        // Yielded values must be off the stack before the next lua_resume.
        lua_pop(co, results);
        if (!valid)
            throw ScriptError("a frame task yields nothing, a number of seconds or a tavrin.Task");
        return wait;
    }
    if (resumed == LUA_OK) {
        lua_settop(co, 0);
        return std::nullopt;
    }
    const char* message = lua_tostring(co, -1);
    // The traceback has to be taken before the reset below unwinds the coroutine's frames.
    ScriptError error(message ? message : "(error object is not a string)",
                      (luaL_traceback(L, co, nullptr, 0), lua_tostring(L, -1)));
    lua_pop(L, 1);
    lua_resetthread(co);  // closes pending to-be-closed variables
    lua_settop(co, 0);    // and leaves it dead
    throw error;
}

Task runAsTask(LuaCoroutine coroutine) {
    while (std::optional<LuaCoroutine::Wait> wait = coroutine.resume()) {
        if (wait->task.valid())
            co_await std::move(wait->task);
        else if (wait->seconds > 0)
            co_await seconds(wait->seconds);
        else
            co_await nextFrame();
    }
}

}  // namespace tavrin::script
