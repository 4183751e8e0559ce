#pragma once
// Lua values held by native code, and calls from native code into Lua.
//
// LuaValue     any Lua value, kept alive while a native copy exists
// LuaFunction  a Lua function; converting the same function again while a native copy is
//              alive gives the same reference, so callables made from it compare equal
// LuaTable     a Lua table used as an interface: callMethod("onEvent", evt, data)
//
// A reference that native code drops is released on the VM's next tick(), never from a
// destructor. Calling into a closed VM, or a Lua error in the call, throws ScriptError.
// std::function<R(A...)> converts to and from Lua functions through LuaCallable.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/script/call.h"
#include "engine/script/convert.h"
#include "engine/script/error.h"

namespace tavrin::script {

class LuaValue {
public:
    LuaValue() = default;
    // A reference to the value at `idx`; an empty one for nil or none.
    static LuaValue fromStack(lua_State* L, int idx);

    explicit operator bool() const { return cell_ != nullptr; }
    // Pushes the value (nil when empty); `L` must belong to the same VM.
    void push(lua_State* L) const;
    // The VM's main state; throws ScriptError when empty or when the VM was closed.
    lua_State* liveState() const;

protected:
    explicit LuaValue(std::shared_ptr<detail::RefCell> cell) : cell_(std::move(cell)) {}

    std::shared_ptr<detail::RefCell> cell_;
};

namespace detail {
template <class R>
struct ResultSlot {
    static_assert(!std::is_reference_v<R>, "Lua results are returned by value");
    std::optional<R> value;
    void read(lua_State* L, const char* what) { value.emplace(readValue<R>(L, -1, what)); }
    R take() { return std::move(*value); }
};
template <>
struct ResultSlot<void> {
    void read(lua_State*, const char*) {}
    void take() {}
};
}  // namespace detail

class LuaFunction : public LuaValue {
public:
    LuaFunction() = default;
    // The function at `idx` (which must be a function), shared with earlier conversions.
    static LuaFunction fromStack(lua_State* L, int idx);

    template <class R = void, class... A>
    R call(A&&... args) const {
        return callAs<R, A...>(std::forward<A>(args)...);
    }
    // Calls with the arguments pushed as the declared types D (references to bound classes
    // go by reference).
    template <class R, class... D, class... V>
    R callAs(V&&... args) const {
        lua_State* L = liveState();
        detail::ResultSlot<R> result;
        detail::protectedCall(L, [&](lua_State* S) {
            luaL_checkstack(S, static_cast<int>(sizeof...(D)) + 2, nullptr);
            push(S);
            (pushAs<D>(S, std::forward<V>(args)), ...);
            lua_call(S, static_cast<int>(sizeof...(D)), std::is_void_v<R> ? 0 : 1);
            result.read(S, "bad result");
        });
        return result.take();
    }

    // Equal for references to the same function (see fromStack).
    const void* identity() const { return cell_.get(); }
    friend bool operator==(const LuaFunction& a, const LuaFunction& b) {
        return a.cell_ == b.cell_;
    }

private:
    using LuaValue::LuaValue;
};

class LuaTable : public LuaValue {
public:
    LuaTable() = default;
    // The table at `idx` (which must be a table).
    static LuaTable fromStack(lua_State* L, int idx);

    // Calls the table's function field `name` with the table first; throws ScriptError
    // "no such function <name>" when the field is not a function.
    template <class R = void, class... A>
    R callMethod(const std::string& name, A&&... args) const {
        lua_State* L = liveState();
        if constexpr (std::is_void_v<R>) {
            // A plain table (no metatable): reading its field runs no code, so one protected
            // call of the method is all it needs. This is the per-event path.
            if (callPlainMethod(L, name, std::forward<A>(args)...)) return;
        }
        detail::ResultSlot<R> result;
        detail::protectedCall(L, [&](lua_State* S) {
            luaL_checkstack(S, static_cast<int>(sizeof...(A)) + 3, nullptr);
            push(S);
            int self = lua_gettop(S);
            lua_getfield(S, self, name.c_str());
            if (!lua_isfunction(S, -1)) throw ScriptError("no such function " + name);
            lua_pushvalue(S, self);
            (pushAs<A>(S, std::forward<A>(args)), ...);
            lua_call(S, static_cast<int>(sizeof...(A)) + 1, std::is_void_v<R> ? 0 : 1);
            result.read(S, "bad result");
        });
        return result.take();
    }

private:
    using LuaValue::LuaValue;

    // False (and nothing called) when the table has a metatable.
    template <class... A>
    bool callPlainMethod(lua_State* L, const std::string& name, A&&... args) const {
        if (!lua_checkstack(L, static_cast<int>(sizeof...(A)) + 4))
            throw ScriptError("Lua stack overflow");
        const int base = lua_gettop(L);
        push(L);
        if (lua_getmetatable(L, -1)) {
            lua_settop(L, base);
            return false;
        }
        lua_pushcfunction(L, detail::messageHandler);
        lua_getfield(L, base + 1, name.c_str());
        if (!lua_isfunction(L, -1)) {
            lua_settop(L, base);
            throw ScriptError("no such function " + name);
        }
        lua_pushvalue(L, base + 1);
        try {
            (pushAs<A>(L, std::forward<A>(args)), ...);
        } catch (...) {
            lua_settop(L, base);
            throw;
        }
        if (lua_pcall(L, static_cast<int>(sizeof...(A)) + 1, 0, base + 2) != LUA_OK) {
            ScriptError error = detail::errorAt(L, -1);
            lua_settop(L, base);
            throw error;
        }
        lua_settop(L, base);
        return true;
    }
};

// The target of a std::function made from a Lua function.
template <class Sig>
struct LuaCallable;
template <class R, class... A>
struct LuaCallable<R(A...)> {
    LuaFunction function;
    R operator()(A... args) const {
        return function.template callAs<R, A...>(std::forward<A>(args)...);
    }
};

// The identity of a callable made from a Lua function (equal for callables made from the same
// function), or null for a native callable.
template <class R, class... A>
const void* luaIdentity(const std::function<R(A...)>& f) {
    auto* c = f.template target<LuaCallable<R(A...)>>();
    return c ? c->function.identity() : nullptr;
}

template <>
struct Convert<LuaValue> {
    static constexpr bool isRecord = false;
    static void push(lua_State* L, const LuaValue& v) { v.push(L); }
    static LuaValue get(lua_State* L, int idx) { return LuaValue::fromStack(L, idx); }
    static int match(lua_State*, int) { return kExact; }
    static std::string luaType(const Registry&) { return "any"; }
};

template <>
struct Convert<LuaFunction> {
    static constexpr bool isRecord = false;
    static void push(lua_State* L, const LuaFunction& v) { v.push(L); }
    static LuaFunction get(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return {};
        if (!lua_isfunction(L, idx)) detail::typeError(L, idx, "function");
        return LuaFunction::fromStack(L, idx);
    }
    static int match(lua_State* L, int idx) {
        return lua_isfunction(L, idx) ? kExact : lua_isnoneornil(L, idx) ? kConverted : kNoMatch;
    }
    static std::string luaType(const Registry&) { return "function?"; }
};

template <>
struct Convert<LuaTable> {
    static constexpr bool isRecord = false;
    static void push(lua_State* L, const LuaTable& v) { v.push(L); }
    static LuaTable get(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return {};
        if (!lua_istable(L, idx)) detail::typeError(L, idx, "table");
        return LuaTable::fromStack(L, idx);
    }
    static int match(lua_State* L, int idx) {
        return lua_istable(L, idx) ? kExact : lua_isnoneornil(L, idx) ? kConverted : kNoMatch;
    }
    static std::string luaType(const Registry&) { return "table?"; }
};

namespace detail {
// A userdata owning a native value (a native callable): newBox pushes it and returns the
// storage; once the value is constructed there, armBox gives it its destructor.
inline constexpr std::size_t kBoxOffset = 8;
void* newBox(lua_State* L, std::size_t size);
inline void armBox(void* storage, void (*destroy)(void*)) {
    *reinterpret_cast<void (**)(void*)>(static_cast<char*>(storage) - kBoxOffset) = destroy;
}
// The value of a box, or null once it was released.
inline void* boxValue(void* box) {
    return *reinterpret_cast<void (**)(void*)>(box) ? static_cast<char*>(box) + kBoxOffset
                                                    : nullptr;
}
}  // namespace detail

// Lua functions become std::function through LuaCallable (nil: an empty function); native
// callables reach Lua as functions, and come back as the same native callable.
template <class R, class... A>
struct Convert<std::function<R(A...)>> {
    using Fn = std::function<R(A...)>;
    using Data = detail::FnData<Fn>;
    using Inv = detail::Invoker<void, Data, R, A...>;
    static constexpr bool isRecord = false;

    static int boxed(lua_State* L) {
        void* data = detail::boxValue(lua_touserdata(L, lua_upvalueindex(1)));
        if (!data) return luaL_error(L, "attempt to call a released native function");
        return Inv::invoke(L, data);
    }
    static void push(lua_State* L, const Fn& f) {
        if (!f) return lua_pushnil(L);
        if (auto* c = f.template target<LuaCallable<R(A...)>>()) return c->function.push(L);
        void* storage = detail::newBox(L, sizeof(Data));
        new (storage) Data{f, {}};
        detail::armBox(storage, [](void* p) { static_cast<Data*>(p)->~Data(); });
        lua_pushcclosure(L, &boxed, 1);
    }
    static Fn get(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return {};
        if (!lua_isfunction(L, idx)) detail::typeError(L, idx, "function");
        if (lua_tocfunction(L, idx) == &boxed) {
            lua_getupvalue(L, idx, 1);
            void* data = detail::boxValue(lua_touserdata(L, -1));
            Fn f = data ? static_cast<Data*>(data)->fn : Fn();
            lua_pop(L, 1);
            return f;
        }
        return LuaCallable<R(A...)>{LuaFunction::fromStack(L, idx)};
    }
    static int match(lua_State* L, int idx) { return Convert<LuaFunction>::match(L, idx); }
    static std::string luaType(const Registry& r) {
        const std::string params[] = {Convert<std::remove_cvref_t<A>>::luaType(r)..., ""};
        std::string s = "fun(";
        for (std::size_t i = 0; i + 1 < std::size(params); ++i)
            s += (i ? ", a" : "a") + std::to_string(i + 1) + ": " + params[i];
        s += ")";
        if constexpr (!std::is_void_v<R>) s += ": " + Convert<std::remove_cvref_t<R>>::luaType(r);
        return s + "?";
    }
};

}  // namespace tavrin::script
