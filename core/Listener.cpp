/*
 * Wraps a Lua function or a native callable in a shared, immutable target through which a listener
 * calls and compares. Copies of a listener share one target, so they are equal by pointer before
 * sameAs is asked. An empty function yields no target, which makes the listener false.
 */
#include "core/Listener.h"

struct Listener::LuaTarget final : Target {
    explicit LuaTarget(tavrin::script::LuaFunction function) : function(std::move(function)) {}
    void call(const EventPayload& para) const override {
        function.callAs<void, const EventPayload&>(para);
    }
    bool sameAs(const Target& other) const override {
        auto* o = dynamic_cast<const LuaTarget*>(&other);
        return o && o->function == function;
    }
    tavrin::script::LuaFunction function;
};

struct Listener::FunctionTarget final : Target {
    explicit FunctionTarget(Function function) : function(std::move(function)) {}
    void call(const EventPayload& para) const override { function(para); }
    // std::function objects cannot be compared with each other, so the target's own address serves
    // as the identity.
    bool sameAs(const Target& other) const override { return this == &other; }
    Function function;
};

Listener::Listener(tavrin::script::LuaFunction function)
    : target_(function ? std::make_shared<const LuaTarget>(std::move(function)) : nullptr) {}

Listener::Listener(Function function)
    : target_(function ? std::make_shared<const FunctionTarget>(std::move(function)) : nullptr) {}

const tavrin::script::LuaFunction* Listener::luaFunction() const {
    // The cast gives null both for an empty listener and for a target of another kind.
    auto* lua = dynamic_cast<const LuaTarget*>(target_.get());
    return lua ? &lua->function : nullptr;
}
