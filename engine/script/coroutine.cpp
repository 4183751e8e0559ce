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
    lua_xmove(L, co, 1);
    LuaCoroutine coroutine(LuaValue::fromStack(L, -1));
    lua_pop(L, 1);
    return coroutine;
}

std::optional<float> LuaCoroutine::resume() {
    lua_State* L = thread_.liveState();
    if (!lua_checkstack(L, 2)) throw ScriptError("Lua stack overflow");
    thread_.push(L);
    lua_State* co = lua_tothread(L, -1);
    lua_pop(L, 1);  // the reference keeps the coroutine alive
    const int status = lua_status(co);
    if (status == LUA_OK) {
        lua_Debug ar;
        if (lua_getstack(co, 0, &ar)) throw ScriptError("cannot resume a running coroutine");
        if (lua_gettop(co) == 0) return std::nullopt;  // finished
    } else if (status != LUA_YIELD) {
        return std::nullopt;  // ended by an error
    }
    int results = 0;
    const int resumed = lua_resume(co, L, 0, &results);
    if (resumed == LUA_YIELD) {
        const int first = lua_gettop(co) - results + 1;
        const bool waitsSeconds = results > 0 && lua_type(co, first) == LUA_TNUMBER;
        const bool valid = results == 0 || waitsSeconds || lua_isnil(co, first);
        const float seconds = waitsSeconds ? static_cast<float>(lua_tonumber(co, first)) : 0.0f;
        lua_pop(co, results);
        if (!valid) throw ScriptError("a frame task yields nothing or a number of seconds");
        return std::max(seconds, 0.0f);
    }
    if (resumed == LUA_OK) {
        lua_settop(co, 0);
        return std::nullopt;
    }
    const char* message = lua_tostring(co, -1);
    ScriptError error(message ? message : "(error object is not a string)",
                      (luaL_traceback(L, co, nullptr, 0), lua_tostring(L, -1)));
    lua_pop(L, 1);
    lua_resetthread(co);  // closes pending to-be-closed variables
    lua_settop(co, 0);    // and leaves it dead
    throw error;
}

Task runAsTask(LuaCoroutine coroutine) {
    while (std::optional<float> wait = coroutine.resume()) {
        if (*wait > 0)
            co_await seconds(*wait);
        else
            co_await nextFrame();
    }
}

}  // namespace tavrin::script
