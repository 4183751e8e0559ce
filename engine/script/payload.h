#pragma once
// An untyped value passed with an event: none, a boolean, a number, a string, a boxed 2- or
// 3-vector, a native object or record by reference, or any other Lua value a script passed
// (which goes back to Lua as that same value). Vectors reach Lua as tables; a table coming
// from a script stays a Lua value (only native senders produce vector2() / vector3()).
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

#include "engine/base/math.h"
#include "engine/scene/object.h"
#include "engine/script/ref.h"

namespace tavrin::script {

class Payload {
public:
    Payload() = default;
    Payload(std::nullptr_t) {}
    Payload(bool v) : value_(v) {}
    template <std::integral I>
    requires(!std::is_same_v<I, bool>) Payload(I v) : value_(static_cast<std::int64_t>(v)) {}
    template <std::floating_point F>
    Payload(F v) : value_(static_cast<double>(v)) {}
    Payload(const char* v) : value_(std::string(v)) {}
    Payload(std::string v) : value_(std::move(v)) {}
    Payload(Vector2 v) : value_(v) {}
    Payload(Vector3 v) : value_(v) {}
    Payload(LuaValue v) {
        if (v) value_ = std::move(v);
    }
    // A native object (by weak handle) or record (by address; it must outlive the event).
    template <class T>
    requires std::is_class_v<T> Payload(T* p) {
        if (!p) return;
        NativeRef ref;
        if constexpr (std::is_base_of_v<Object, T>) {
            ref.object = Handle<Object>(p);
            ref.push = [](lua_State* L, const NativeRef& r) {
                detail::pushPointer(L, static_cast<T*>(r.object.get()));
            };
        } else {
            ref.record = const_cast<std::remove_const_t<T>*>(p);
            ref.typeId = detail::typeId<std::remove_const_t<T>>();
            ref.push = [](lua_State* L, const NativeRef& r) {
                detail::pushPointer(L, static_cast<T*>(r.record));
            };
        }
        value_ = std::move(ref);
    }

    bool empty() const { return std::holds_alternative<std::monostate>(value_); }
    const bool* boolean() const { return std::get_if<bool>(&value_); }
    // Integers and floating-point numbers alike.
    std::optional<double> number() const;
    const std::int64_t* integer() const { return std::get_if<std::int64_t>(&value_); }
    const std::string* string() const { return std::get_if<std::string>(&value_); }
    const Vector2* vector2() const { return std::get_if<Vector2>(&value_); }
    const Vector3* vector3() const { return std::get_if<Vector3>(&value_); }
    const LuaValue* luaValue() const { return std::get_if<LuaValue>(&value_); }
    // The object or record if it is a T (null otherwise, and once an object is destroyed).
    template <class T>
    T* object() const {
        auto* ref = std::get_if<NativeRef>(&value_);
        if (!ref) return nullptr;
        if constexpr (std::is_base_of_v<Object, T>)
            return dynamic_cast<T*>(ref->object.get());
        else
            return ref->typeId == detail::typeId<std::remove_const_t<T>>()
                       ? static_cast<T*>(ref->record)
                       : nullptr;
    }

    void push(lua_State* L) const;
    static Payload fromStack(lua_State* L, int idx);

private:
    struct NativeRef {
        Handle<Object> object;
        void* record = nullptr;
        int typeId = 0;
        void (*push)(lua_State*, const NativeRef&) = nullptr;
    };
    std::variant<std::monostate, bool, std::int64_t, double, std::string, Vector2, Vector3,
                 NativeRef, LuaValue>
        value_;
};

template <>
struct Convert<Payload> {
    static constexpr bool isRecord = false;
    static void push(lua_State* L, const Payload& p) { p.push(L); }
    static Payload get(lua_State* L, int idx) { return Payload::fromStack(L, idx); }
    static int match(lua_State*, int) { return kExact; }
    static std::string luaType(const Registry&) { return "any"; }
};

}  // namespace tavrin::script
