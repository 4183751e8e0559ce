#pragma once
// The interface through which native code calls the scripts' event manager, and the form a
// Lua table takes behind it.
#include <cstdint>

#include "engine/script/payload.h"
#include "engine/script/ref.h"

class IEvent {
public:
    virtual ~IEvent() = default;
    virtual void onEvent(std::int32_t evt, const tavrin::script::Payload& data) = 0;
};

// A Lua table as an IEvent: onEvent calls the table's function field "onEvent" with the
// table first; without one the call fails with "no such function onEvent". A Lua error comes
// back as a ScriptError with the Lua traceback.
class LuaTableEvent final : public IEvent {
public:
    explicit LuaTableEvent(tavrin::script::LuaTable table) : table_(std::move(table)) {}
    void onEvent(std::int32_t evt, const tavrin::script::Payload& data) override;

private:
    tavrin::script::LuaTable table_;
};
