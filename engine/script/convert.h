#pragma once
// Conversions between native values and Lua values.
//
//   bool                   boolean (nil reads as false)
//   integers, enums        integer (range-checked when read)
//   float, double          number
//   std::string            string (bytes as they are; UTF-8 text stays UTF-8)
//   std::vector<uint8_t>   string (binary, NULs included)
//   std::vector<T>         sequence table (copied both ways)
//   std::map<K, V>         table keyed by K (copied both ways)
//   Vector2/3/4, Color     table {x=, y=[, z=, w=]} / {r=, g=, b=, a=}
//   std::optional<T>       nil or T
//   T*, Handle<T>          a bound native object or record by reference, nil for none
//   std::shared_ptr<T>     a bound record shared with native code (the userdata keeps it
//                          alive, so it stays readable after native code drops it), nil for none
//   other classes          a bound native record copied into a userdata
// Reading follows the Lua auxiliary library: numbers and numeric strings convert to each other.
//
// Each Convert<T> has push(L, v), get(L, idx) (raises a Lua error on a bad value),
// match(L, idx) (kExact / kConverted / kNoMatch, to choose among overloads) and luaType(r)
// (the name used in the annotations file).
#include <lua.hpp>

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/base/math.h"
#include "engine/scene/object.h"
#include "engine/script/internal/state.h"

namespace tavrin::script {

inline constexpr int kExact = 0;
inline constexpr int kConverted = 1;
inline constexpr int kNoMatch = -1;

// An output-only parameter: Lua passes nothing for it and gets its final value as an extra
// result. (A non-const reference to a value type is in/out: passed in and returned.)
template <class V>
struct Out {
    V value{};
};

namespace detail {

[[noreturn]] void typeError(lua_State* L, int idx, const char* expected);
[[noreturn]] void argError(lua_State* L, int idx, const char* message);

template <class T>
ClassInfo& classFor(lua_State* L) {
    Registry& r = registryOf(L);
    if (auto* c = r.find(typeId<T>())) return *c;
    return r.ensure<T>();
}

// Pushes a native object: the same userdata for the same object while Lua holds it; nil when
// it was destroyed. The dynamic type's class is used when it is bound and derives from `cls`.
void pushObject(lua_State* L, Object* object, void* typed, const ClassInfo& cls);
// Pushes a record owned by native code (cached by address like objects).
void pushBorrowed(lua_State* L, void* record, const ClassInfo& cls);
// Pushes a record shared with native code (cached by address like borrowed records).
void pushShared(lua_State* L, std::shared_ptr<void> owner, void* record, const ClassInfo& cls);
// The record at `idx` with the shared_ptr that keeps it alive, as `target`; null for nil.
// Raises a Lua error for anything that is not a shared record of `target`.
std::shared_ptr<void> sharedInstance(lua_State* L, int idx, const ClassInfo& target, void*& typed);
// A new by-value userdata of `cls` with room for `size` bytes; the caller constructs the
// value there and then calls `adoptValue`.
void* newValueUserdata(lua_State* L, const ClassInfo& cls, std::size_t size);
void adoptValue(lua_State* L, int idx, void* storage);

template <class T>
void pushPointer(lua_State* L, T* p) {
    using U = std::remove_cv_t<T>;
    if (!p) return lua_pushnil(L);
    U* q = const_cast<U*>(p);
    if constexpr (std::is_base_of_v<Object, U>)
        pushObject(L, q, q, classFor<U>(L));
    else
        pushBorrowed(L, q, classFor<U>(L));
}

template <class T>
void pushCopy(lua_State* L, T value) {
    static_assert(!std::is_base_of_v<Object, T>, "engine objects are pushed by pointer");
    static_assert(alignof(T) <= 8, "records are stored 8-byte aligned");
    void* storage = newValueUserdata(L, classFor<T>(L), sizeof(T));
    new (storage) T(std::move(value));
    adoptValue(L, -1, storage);
}

// The live instance at `idx` as `target` (raises a Lua error for anything else).
void* checkInstanceSlow(lua_State* L, int idx, const ClassInfo& target);
// The instance at `idx` as `target`, null for nil, none or a destroyed object.
void* optInstance(lua_State* L, int idx, const ClassInfo& target);
int matchInstance(lua_State* L, int idx, const ClassInfo& target, bool nilAllowed);

template <class T>
T* checkInstance(lua_State* L, int idx) {
    const ClassInfo& target = classFor<T>(L);
    if (const UserdataHeader* h = userdataAt(L, idx); h && h->cls == &target)
        if (void* p = livePointer(h)) return static_cast<T*>(p);
    return static_cast<T*>(checkInstanceSlow(L, idx, target));
}

}  // namespace detail

// Records: bound native classes that are not value types, copied in and out.
template <class T, class Enable = void>
struct Convert {
    static_assert(std::is_class_v<T>, "no Lua conversion for this type");
    static constexpr bool isRecord = true;
    static void push(lua_State* L, const T& v) { detail::pushCopy<T>(L, v); }
    static T get(lua_State* L, int idx) { return *detail::checkInstance<T>(L, idx); }
    static int match(lua_State* L, int idx) {
        return detail::matchInstance(L, idx, detail::classFor<T>(L), false);
    }
    static std::string luaType(const Registry& r) { return r.luaTypeOf(detail::typeId<T>()); }
};

template <class T>
constexpr bool isRecord() {
    if constexpr (std::is_class_v<T>)
        return Convert<T>::isRecord;
    else
        return false;
}

template <>
struct Convert<bool> {
    static constexpr bool isRecord = false;
    static void push(lua_State* L, bool v) { lua_pushboolean(L, v); }
    static bool get(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        if (t == LUA_TBOOLEAN) return lua_toboolean(L, idx);
        if (t != LUA_TNIL && t != LUA_TNONE) detail::typeError(L, idx, "boolean");
        return false;
    }
    static int match(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        return t == LUA_TBOOLEAN                   ? kExact
               : (t == LUA_TNIL || t == LUA_TNONE) ? kConverted
                                                   : kNoMatch;
    }
    static std::string luaType(const Registry&) { return "boolean"; }
};

namespace detail {
[[noreturn]] void integerError(lua_State* L, int idx);
lua_Integer checkInteger(lua_State* L, int idx, lua_Integer min, lua_Integer max);
int matchInteger(lua_State* L, int idx);
}  // namespace detail

template <class T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) struct Convert<T> {
    static constexpr bool isRecord = false;
    static void push(lua_State* L, T v) {
        if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(lua_Integer)) {
            if (!std::in_range<lua_Integer>(v))
                return lua_pushnumber(L, static_cast<lua_Number>(v));
        }
        lua_pushinteger(L, static_cast<lua_Integer>(v));
    }
    static T get(lua_State* L, int idx) {
        constexpr lua_Integer lo = std::is_signed_v<T> ? std::numeric_limits<T>::min() : 0;
        constexpr lua_Integer hi = std::in_range<lua_Integer>(std::numeric_limits<T>::max())
                                       ? static_cast<lua_Integer>(std::numeric_limits<T>::max())
                                       : std::numeric_limits<lua_Integer>::max();
        return static_cast<T>(detail::checkInteger(L, idx, lo, hi));
    }
    static int match(lua_State* L, int idx) { return detail::matchInteger(L, idx); }
    static std::string luaType(const Registry&) { return "integer"; }
};

template <class T>
requires std::is_enum_v<T>
struct Convert<T> {
    using U = std::underlying_type_t<T>;
    static constexpr bool isRecord = false;
    static void push(lua_State* L, T v) { Convert<U>::push(L, static_cast<U>(v)); }
    static T get(lua_State* L, int idx) { return static_cast<T>(Convert<U>::get(L, idx)); }
    static int match(lua_State* L, int idx) { return Convert<U>::match(L, idx); }
    static std::string luaType(const Registry& r) {
        return r.luaTypeOf(detail::typeId<T>(), "integer");
    }
};

template <std::floating_point T>
struct Convert<T> {
    static constexpr bool isRecord = false;
    static void push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
    static T get(lua_State* L, int idx) {
        int isNumber = 0;
        lua_Number n = lua_tonumberx(L, idx, &isNumber);
        if (!isNumber) detail::typeError(L, idx, "number");
        return static_cast<T>(n);
    }
    static int match(lua_State* L, int idx) {
        if (lua_type(L, idx) == LUA_TNUMBER) return lua_isinteger(L, idx) ? kConverted : kExact;
        return lua_isnumber(L, idx) ? kConverted : kNoMatch;
    }
    static std::string luaType(const Registry&) { return "number"; }
};

template <>
struct Convert<std::string_view> {
    static constexpr bool isRecord = false;
    static void push(lua_State* L, std::string_view v) { lua_pushlstring(L, v.data(), v.size()); }
    // Valid while the Lua value stays on the stack (for the duration of a call).
    static std::string_view get(lua_State* L, int idx) {
        std::size_t n = 0;
        const char* s = lua_type(L, idx) == LUA_TSTRING || lua_type(L, idx) == LUA_TNUMBER
                            ? lua_tolstring(L, idx, &n)
                            : nullptr;
        if (!s) detail::typeError(L, idx, "string");
        return {s, n};
    }
    static int match(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        return t == LUA_TSTRING ? kExact : t == LUA_TNUMBER ? kConverted : kNoMatch;
    }
    static std::string luaType(const Registry&) { return "string"; }
};

template <>
struct Convert<std::string> {
    static constexpr bool isRecord = false;
    static void push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
    static std::string get(lua_State* L, int idx) {
        return std::string(Convert<std::string_view>::get(L, idx));
    }
    static int match(lua_State* L, int idx) { return Convert<std::string_view>::match(L, idx); }
    static std::string luaType(const Registry&) { return "string"; }
};

// Byte arrays travel as Lua strings.
template <>
struct Convert<std::vector<std::uint8_t>> {
    static constexpr bool isRecord = false;
    static void push(lua_State* L, const std::vector<std::uint8_t>& v) {
        lua_pushlstring(L, reinterpret_cast<const char*>(v.data()), v.size());
    }
    static std::vector<std::uint8_t> get(lua_State* L, int idx) {
        std::string_view s = Convert<std::string_view>::get(L, idx);
        return {s.begin(), s.end()};
    }
    static int match(lua_State* L, int idx) {
        return lua_type(L, idx) == LUA_TSTRING ? kExact : kNoMatch;
    }
    static std::string luaType(const Registry&) { return "string"; }
};

namespace detail {
// Reads the numeric field `name` of the table at `idx` (absolute); `fallback` when it is
// absent and optional (a NaN fallback makes it required).
float numberField(lua_State* L, int idx, const char* name, float fallback);
// The components of a vector-like table: every required field present -> kExact (kConverted
// when an optional one is missing or `extra` is present), otherwise kNoMatch.
int matchFields(lua_State* L, int idx, std::initializer_list<const char*> required,
                std::initializer_list<const char*> optional, const char* extra);
void pushFields(lua_State* L, std::initializer_list<std::pair<const char*, float>> fields);
inline constexpr float kRequired = std::numeric_limits<float>::quiet_NaN();
}  // namespace detail

template <>
struct Convert<Vector2> {
    static constexpr bool isRecord = false;
    static void push(lua_State* L, Vector2 v) { detail::pushFields(L, {{"x", v.x}, {"y", v.y}}); }
    static Vector2 get(lua_State* L, int idx) {
        if (!lua_istable(L, idx)) detail::typeError(L, idx, "table");
        idx = lua_absindex(L, idx);
        return {detail::numberField(L, idx, "x", detail::kRequired),
                detail::numberField(L, idx, "y", detail::kRequired)};
    }
    static int match(lua_State* L, int idx) {
        return detail::matchFields(L, idx, {"x", "y"}, {}, "z");
    }
    static std::string luaType(const Registry&) { return "{x: number, y: number}"; }
};

template <>
struct Convert<Vector3> {
    static constexpr bool isRecord = false;
    static void push(lua_State* L, Vector3 v) {
        detail::pushFields(L, {{"x", v.x}, {"y", v.y}, {"z", v.z}});
    }
    static Vector3 get(lua_State* L, int idx) {
        if (!lua_istable(L, idx)) detail::typeError(L, idx, "table");
        idx = lua_absindex(L, idx);
        return {detail::numberField(L, idx, "x", detail::kRequired),
                detail::numberField(L, idx, "y", detail::kRequired),
                detail::numberField(L, idx, "z", 0)};
    }
    static int match(lua_State* L, int idx) {
        return detail::matchFields(L, idx, {"x", "y"}, {"z"}, "w");
    }
    static std::string luaType(const Registry&) { return "{x: number, y: number, z: number}"; }
};

template <>
struct Convert<Vector4> {
    static constexpr bool isRecord = false;
    static void push(lua_State* L, Vector4 v) {
        detail::pushFields(L, {{"x", v.x}, {"y", v.y}, {"z", v.z}, {"w", v.w}});
    }
    static Vector4 get(lua_State* L, int idx) {
        if (!lua_istable(L, idx)) detail::typeError(L, idx, "table");
        idx = lua_absindex(L, idx);
        return {detail::numberField(L, idx, "x", detail::kRequired),
                detail::numberField(L, idx, "y", detail::kRequired),
                detail::numberField(L, idx, "z", 0), detail::numberField(L, idx, "w", 0)};
    }
    static int match(lua_State* L, int idx) {
        return detail::matchFields(L, idx, {"x", "y"}, {"z", "w"}, nullptr);
    }
    static std::string luaType(const Registry&) {
        return "{x: number, y: number, z: number, w: number}";
    }
};

template <>
struct Convert<Color> {
    static constexpr bool isRecord = false;
    static void push(lua_State* L, Color c) {
        detail::pushFields(L, {{"r", c.r}, {"g", c.g}, {"b", c.b}, {"a", c.a}});
    }
    static Color get(lua_State* L, int idx) {
        if (!lua_istable(L, idx)) detail::typeError(L, idx, "table");
        idx = lua_absindex(L, idx);
        return {detail::numberField(L, idx, "r", detail::kRequired),
                detail::numberField(L, idx, "g", detail::kRequired),
                detail::numberField(L, idx, "b", detail::kRequired),
                detail::numberField(L, idx, "a", 1)};
    }
    static int match(lua_State* L, int idx) {
        return detail::matchFields(L, idx, {"r", "g", "b"}, {"a"}, nullptr);
    }
    static std::string luaType(const Registry&) {
        return "{r: number, g: number, b: number, a: number}";
    }
};

namespace detail {
[[noreturn]] void elementError(lua_State* L, int idx, lua_Integer index,
                               const std::string& expected);
}

template <class T>
struct Convert<std::vector<T>> {
    static constexpr bool isRecord = false;
    static void push(lua_State* L, const std::vector<T>& v) {
        lua_createtable(L, static_cast<int>(v.size()), 0);
        lua_Integer i = 0;
        for (const T& item : v) {
            Convert<T>::push(L, item);
            lua_rawseti(L, -2, ++i);
        }
    }
    static std::vector<T> get(lua_State* L, int idx) {
        if (!lua_istable(L, idx)) detail::typeError(L, idx, "table");
        idx = lua_absindex(L, idx);
        auto n = static_cast<lua_Integer>(lua_rawlen(L, idx));
        std::vector<T> out;
        out.reserve(static_cast<std::size_t>(n));
        for (lua_Integer i = 1; i <= n; ++i) {
            lua_rawgeti(L, idx, i);
            if (Convert<T>::match(L, -1) == kNoMatch)
                detail::elementError(L, idx, i, Convert<T>::luaType(detail::registryOf(L)));
            out.push_back(Convert<T>::get(L, -1));
            lua_pop(L, 1);
        }
        return out;
    }
    static int match(lua_State* L, int idx) { return lua_istable(L, idx) ? kExact : kNoMatch; }
    static std::string luaType(const Registry& r) { return Convert<T>::luaType(r) + "[]"; }
};

// A map as a table keyed by its keys (copied both ways).
template <class K, class V, class C>
struct Convert<std::map<K, V, C>> {
    static constexpr bool isRecord = false;
    static void push(lua_State* L, const std::map<K, V, C>& m) {
        lua_createtable(L, 0, static_cast<int>(m.size()));
        for (const auto& [key, value] : m) {
            Convert<K>::push(L, key);
            Convert<V>::push(L, value);
            lua_rawset(L, -3);
        }
    }
    static std::map<K, V, C> get(lua_State* L, int idx) {
        if (!lua_istable(L, idx)) detail::typeError(L, idx, "table");
        idx = lua_absindex(L, idx);
        std::map<K, V, C> out;
        lua_pushnil(L);
        while (lua_next(L, idx)) {
            if (Convert<K>::match(L, -2) == kNoMatch || Convert<V>::match(L, -1) == kNoMatch)
                detail::typeError(L, idx, luaType(detail::registryOf(L)).c_str());
            // A copy of the key: converting a number key in place would confuse lua_next.
            lua_pushvalue(L, -2);
            K key = Convert<K>::get(L, -1);
            lua_pop(L, 1);
            out.insert_or_assign(std::move(key), Convert<V>::get(L, -1));
            lua_pop(L, 1);
        }
        return out;
    }
    static int match(lua_State* L, int idx) { return lua_istable(L, idx) ? kExact : kNoMatch; }
    static std::string luaType(const Registry& r) {
        return "table<" + Convert<K>::luaType(r) + ", " + Convert<V>::luaType(r) + ">";
    }
};

template <class T>
struct Convert<std::optional<T>> {
    static constexpr bool isRecord = false;
    static void push(lua_State* L, const std::optional<T>& v) {
        if (v)
            Convert<T>::push(L, *v);
        else
            lua_pushnil(L);
    }
    static std::optional<T> get(lua_State* L, int idx) {
        if (lua_isnoneornil(L, idx)) return std::nullopt;
        return Convert<T>::get(L, idx);
    }
    static int match(lua_State* L, int idx) {
        return lua_isnoneornil(L, idx) ? kConverted : Convert<T>::match(L, idx);
    }
    static std::string luaType(const Registry& r) { return Convert<T>::luaType(r) + "?"; }
};

// A bound class by reference: nil and destroyed objects read as nullptr.
template <class T>
requires(std::is_class_v<T>&& isRecord<std::remove_cv_t<T>>()) struct Convert<T*> {
    using U = std::remove_cv_t<T>;
    static constexpr bool isRecord = false;
    static void push(lua_State* L, T* p) { detail::pushPointer(L, p); }
    static T* get(lua_State* L, int idx) {
        return static_cast<T*>(detail::optInstance(L, idx, detail::classFor<U>(L)));
    }
    static int match(lua_State* L, int idx) {
        return detail::matchInstance(L, idx, detail::classFor<U>(L), true);
    }
    static std::string luaType(const Registry& r) { return r.luaTypeOf(detail::typeId<U>()) + "?"; }
};

template <class T>
requires(isRecord<T>() && !std::is_base_of_v<Object, T>) struct Convert<std::shared_ptr<T>> {
    static constexpr bool isRecord = false;
    static void push(lua_State* L, const std::shared_ptr<T>& p) {
        if (!p) return lua_pushnil(L);
        // Lua has no const: a class shared as const must publish no operation that changes it.
        auto owner = std::const_pointer_cast<std::remove_cv_t<T>>(p);
        detail::pushShared(L, owner, owner.get(), detail::classFor<std::remove_cv_t<T>>(L));
    }
    static std::shared_ptr<T> get(lua_State* L, int idx) {
        void* typed = nullptr;
        std::shared_ptr<void> owner =
            detail::sharedInstance(L, idx, detail::classFor<std::remove_cv_t<T>>(L), typed);
        return std::shared_ptr<T>(std::move(owner), static_cast<T*>(typed));
    }
    static int match(lua_State* L, int idx) {
        const detail::UserdataHeader* h = detail::userdataAt(L, idx);
        if (h && h->storage != detail::Storage::Shared) return kNoMatch;
        return detail::matchInstance(L, idx, detail::classFor<std::remove_cv_t<T>>(L), true);
    }
    static std::string luaType(const Registry& r) {
        return r.luaTypeOf(detail::typeId<std::remove_cv_t<T>>()) + "?";
    }
};

template <class T>
struct Convert<Handle<T>> {
    static constexpr bool isRecord = false;
    static void push(lua_State* L, const Handle<T>& h) { detail::pushPointer(L, h.get()); }
    static Handle<T> get(lua_State* L, int idx) { return Handle<T>(Convert<T*>::get(L, idx)); }
    static int match(lua_State* L, int idx) { return Convert<T*>::match(L, idx); }
    static std::string luaType(const Registry& r) { return Convert<T*>::luaType(r); }
};

// ---- parameters and results of bound functions ----

// Pushes `v` as a value of the declared type D: references to bound classes go by reference,
// everything else through Convert.
template <class D, class V>
void pushAs(lua_State* L, V&& v) {
    using T = std::remove_cvref_t<D>;
    if constexpr (std::is_array_v<T> &&
                  std::is_same_v<std::remove_cv_t<std::remove_extent_t<T>>, char>)
        lua_pushstring(L, v);  // a string literal
    else if constexpr (std::is_lvalue_reference_v<D> && isRecord<T>())
        detail::pushPointer(L, &v);
    else
        Convert<T>::push(L, std::forward<V>(v));
}

// How a parameter of declared type P is read from Lua and passed on.
template <class P>
struct Arg {
    using T = std::remove_cvref_t<P>;
    static constexpr bool byReference = isRecord<T>() && std::is_lvalue_reference_v<P>;
    static constexpr bool inOut = !isRecord<T>() && std::is_lvalue_reference_v<P> &&
                                  !std::is_const_v<std::remove_reference_t<P>>;
    static constexpr int consumes = 1;
    static constexpr int results = inOut ? 1 : 0;
    using Stored = std::conditional_t<byReference, T*, T>;

    static Stored get(lua_State* L, int idx) {
        if constexpr (byReference)
            return detail::checkInstance<T>(L, idx);
        else
            return Convert<T>::get(L, idx);
    }
    static int match(lua_State* L, int idx) {
        if constexpr (byReference)
            return detail::matchInstance(L, idx, detail::classFor<T>(L), false);
        else
            return Convert<T>::match(L, idx);
    }
    static decltype(auto) pass(Stored& s) {
        if constexpr (byReference)
            return static_cast<P>(*s);
        else if constexpr (std::is_lvalue_reference_v<P>)
            return static_cast<P>(s);
        else
            return static_cast<T&&>(s);
    }
    static void pushBack(lua_State* L, Stored& s) {
        if constexpr (inOut) Convert<T>::push(L, s);
    }
    static std::string luaType(const Registry& r) { return Convert<T>::luaType(r); }
};

template <class V>
struct Arg<Out<V>&> {
    static constexpr bool inOut = false;
    static constexpr int consumes = 0;
    static constexpr int results = 1;
    using Stored = Out<V>;
    static Stored get(lua_State*, int) { return {}; }
    static int match(lua_State*, int) { return kExact; }
    static Out<V>& pass(Stored& s) { return s; }
    static void pushBack(lua_State* L, Stored& s) { Convert<V>::push(L, s.value); }
    static std::string luaType(const Registry& r) { return Convert<V>::luaType(r); }
};

// Reads a value that Lua code handed back (a result, a global): checked before conversion so
// that a wrong type reads as a clear error.
template <class T>
T readValue(lua_State* L, int idx, const char* what) {
    if (Convert<T>::match(L, idx) == kNoMatch)
        luaL_error(L, "%s: %s expected, got %s", what,
                   Convert<T>::luaType(detail::registryOf(L)).c_str(), luaL_typename(L, idx));
    return Convert<T>::get(L, idx);
}

}  // namespace tavrin::script
