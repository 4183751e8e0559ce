#pragma once
// A listener of the event bus: a one-argument callable taking the event's payload, compared
// by the object and function it was made from rather than by the callable itself, so that a
// listener built afresh from the same object and member (or the same Lua function) equals the
// one registered earlier and removes it.
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/scene/object.h"
#include "engine/script/payload.h"
#include "engine/script/ref.h"

// The payload of an event: none, a number, a string, a boxed vector, a native object or
// record, or a script value (see engine/script/payload.h).
using EventPayload = tavrin::script::Payload;

class Listener {
public:
    using Function = std::function<void(const EventPayload&)>;

    Listener() = default;
    // `method` of `object`: equal to every listener made from the same object and member.
    // While the object is an engine object that has been destroyed, calling does nothing.
    template <class T>
    Listener(T* object, void (T::*method)(const EventPayload&))
        : target_(std::make_shared<const MemberTarget<T>>(object, method)) {}
    // A Lua function: equal to every listener made from the same function.
    explicit Listener(tavrin::script::LuaFunction function);
    // Any other callable: equal to its own copies only.
    explicit Listener(Function function);

    explicit operator bool() const { return target_ != nullptr; }
    void operator()(const EventPayload& para) const { target_->call(para); }
    friend bool operator==(const Listener& a, const Listener& b) {
        return a.target_ == b.target_ || (a.target_ && b.target_ && a.target_->sameAs(*b.target_));
    }

    // The Lua function it was made from, or null.
    const tavrin::script::LuaFunction* luaFunction() const;

private:
    struct Target {
        virtual ~Target() = default;
        virtual void call(const EventPayload& para) const = 0;
        virtual bool sameAs(const Target& other) const = 0;
    };
    template <class T>
    struct MemberTarget final : Target {
        MemberTarget(T* object, void (T::*method)(const EventPayload&))
            : object(object), method(method) {
            if constexpr (std::is_base_of_v<tavrin::Object, T>) handle = tavrin::Handle<T>(object);
        }
        void call(const EventPayload& para) const override {
            if constexpr (std::is_base_of_v<tavrin::Object, T>) {
                if (T* live = handle.get()) (live->*method)(para);
            } else {
                (object->*method)(para);
            }
        }
        bool sameAs(const Target& other) const override {
            auto* o = dynamic_cast<const MemberTarget*>(&other);
            return o && o->object == object && o->method == method;
        }
        T* object;
        void (T::*method)(const EventPayload&);
        [[no_unique_address]] std::conditional_t<std::is_base_of_v<tavrin::Object, T>,
                                                 tavrin::Handle<T>, std::nullptr_t>
            handle{};
    };
    struct LuaTarget;
    struct FunctionTarget;

    std::shared_ptr<const Target> target_;
};

// A native listener on its way through Lua: the callable that Lua holds, recognised when it
// comes back so that the listener keeps its identity.
struct CarriedListener {
    Listener listener;
    void operator()(const EventPayload& para) const { listener(para); }
};

// Scripts pass listeners as functions: a Lua function becomes a Lua listener, a native
// listener that went through Lua comes back as itself, and nil is no listener.
template <>
struct tavrin::script::Convert<Listener> {
    using Fn = Listener::Function;
    static constexpr bool isRecord = false;
    static void push(lua_State* L, const Listener& listener) {
        if (!listener) return lua_pushnil(L);
        if (const LuaFunction* f = listener.luaFunction()) return f->push(L);
        Convert<Fn>::push(L, Fn(CarriedListener{listener}));
    }
    static Listener get(lua_State* L, int idx) {
        Fn fn = Convert<Fn>::get(L, idx);
        if (!fn) return {};
        if (auto* carried = fn.target<CarriedListener>()) return carried->listener;
        if (auto* lua = fn.target<LuaCallable<void(const EventPayload&)>>())
            return Listener(lua->function);
        return Listener(std::move(fn));
    }
    static int match(lua_State* L, int idx) { return Convert<Fn>::match(L, idx); }
    static std::string luaType(const Registry& r) { return Convert<Fn>::luaType(r); }
};
