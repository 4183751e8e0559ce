#include "lua/IEvent.h"

#include <lua.hpp>

#include "engine/script/error.h"

namespace {

// Message handler: turns the error into {message, traceback}.
int withTraceback(lua_State* L) {
    const char* message = lua_tostring(L, 1);
    if (!message) {
        if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING)
            message = lua_tostring(L, -1);
        else
            message = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
    }
    lua_createtable(L, 2, 0);
    lua_pushstring(L, message);
    lua_rawseti(L, -2, 1);
    luaL_traceback(L, L, nullptr, 1);
    lua_rawseti(L, -2, 2);
    return 1;
}

tavrin::script::ScriptError errorOnTop(lua_State* L) {
    if (!lua_istable(L, -1)) {  // a memory error skips the handler
        const char* message = lua_tostring(L, -1);
        return tavrin::script::ScriptError(message ? message : "unknown Lua error");
    }
    lua_rawgeti(L, -1, 1);
    lua_rawgeti(L, -2, 2);
    const char* message = lua_tostring(L, -2);
    const char* traceback = lua_tostring(L, -1);
    return tavrin::script::ScriptError(message ? message : "unknown Lua error",
                                       traceback ? traceback : "");
}

}  // namespace

void LuaTableEvent::onEvent(std::int32_t evt, const EventPayload& data) {
    lua_State* L = table_.liveState();
    if (!lua_checkstack(L, 8)) throw tavrin::script::ScriptError("Lua stack overflow");
    const int base = lua_gettop(L);
    table_.push(L);  // base + 1
    if (lua_getmetatable(L, -1)) {
        lua_settop(L, base);
        table_.callMethod("onEvent", evt, data);
        return;
    }
    lua_pushcfunction(L, withTraceback);  // base + 2
    lua_getfield(L, base + 1, "onEvent");
    if (!lua_isfunction(L, -1)) {
        lua_settop(L, base);
        throw tavrin::script::ScriptError("no such function onEvent");
    }
    lua_pushvalue(L, base + 1);
    lua_pushinteger(L, evt);
    data.push(L);
    if (lua_pcall(L, 3, 0, base + 2) != LUA_OK) {
        tavrin::script::ScriptError error = errorOnTop(L);
        lua_settop(L, base);
        throw error;
    }
    lua_settop(L, base);
}
