#include "lua/IEvent.h"

#include <lua.hpp>

#include "engine/script/error.h"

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
    lua_pushcfunction(L, tavrin::script::detail::messageHandler);  // base + 2
    lua_getfield(L, base + 1, "onEvent");
    if (!lua_isfunction(L, -1)) {
        lua_settop(L, base);
        throw tavrin::script::ScriptError("no such function onEvent");
    }
    lua_pushvalue(L, base + 1);
    lua_pushinteger(L, evt);
    data.push(L);
    if (lua_pcall(L, 3, 0, base + 2) != LUA_OK) {
        tavrin::script::ScriptError error = tavrin::script::detail::errorAt(L, -1);
        lua_settop(L, base);
        throw error;
    }
    lua_settop(L, base);
}
