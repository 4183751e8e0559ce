/*
 * Moves an event payload between its native variant and the Lua stack. fromStack() picks the
 * alternative from the Lua type, and push() sends the held one back, with native references
 * carrying their own push function.
 */
#include "engine/script/payload.h"

namespace tavrin::script {

std::optional<double> Payload::number() const {
    // An integer beyond 2^53 may be rounded by this cast; integer() gives the exact value.
    if (auto* i = std::get_if<std::int64_t>(&value_)) return static_cast<double>(*i);
    if (auto* d = std::get_if<double>(&value_)) return *d;
    return std::nullopt;
}

void Payload::push(lua_State* L) const {
    struct Pusher {
        lua_State* L;
        void operator()(std::monostate) const { lua_pushnil(L); }
        void operator()(bool v) const { lua_pushboolean(L, v); }
        void operator()(std::int64_t v) const { lua_pushinteger(L, v); }
        void operator()(double v) const { lua_pushnumber(L, v); }
        void operator()(const std::string& v) const { Convert<std::string>::push(L, v); }
        void operator()(Vector2 v) const { Convert<Vector2>::push(L, v); }
        void operator()(Vector3 v) const { Convert<Vector3>::push(L, v); }
        void operator()(const NativeRef& v) const { v.push(L, v); }
        void operator()(const LuaValue& v) const { v.push(L); }
    };
    std::visit(Pusher{L}, value_);
}

Payload Payload::fromStack(lua_State* L, int idx) {
    switch (lua_type(L, idx)) {
        case LUA_TNONE:
        case LUA_TNIL:
            return {};
        case LUA_TBOOLEAN:
            return Payload(lua_toboolean(L, idx) != 0);
        case LUA_TNUMBER:
            // 3 stays an integer and 3.0 becomes a double: integer() answers for the first alone,
            // number() for both.
            if (lua_isinteger(L, idx)) return Payload(lua_tointeger(L, idx));
            return Payload(lua_tonumber(L, idx));
        case LUA_TSTRING:
            return Payload(Convert<std::string>::get(L, idx));
        default:
            break;
    }
    // Engine objects are held by weak handle so native listeners can read them; anything
    // else stays a Lua value and goes back to Lua as itself.
    if (const detail::UserdataHeader* h = detail::userdataAt(L, idx);
        h && h->storage == detail::Storage::Object) {
        // Userdata with any other storage, records among them, skips this branch and stays a Lua
        // value.
        Payload p;
        NativeRef ref;
        ref.object = reinterpret_cast<const detail::ObjectUserdata*>(h)->handle;
        // The pointer is read from the handle when the payload is pushed, not now, and it is
        // pushed as an Object whatever class the script's value had.
        ref.push = [](lua_State* S, const NativeRef& r) { detail::pushPointer(S, r.object.get()); };
        p.value_ = std::move(ref);
        return p;
    }
    return Payload(LuaValue::fromStack(L, idx));
}

}  // namespace tavrin::script
